# Helpers shared by every folder: one library target per source folder, one test
# program per test folder. Sources are picked up by glob so a new class needs no
# edit here; headers are included by their path from the repository root.


# Precompiled headers for the Qt libraries: the Qt headers nearly every file
# includes, compiled once per library instead of in every file (about a second
# of a two- to four-second file). Test files gain nothing measurable from them:
# their time goes to instantiating and instrumenting the test code. Only
# without a compiler launcher: GCC's precompiled headers differ byte for byte
# from one build to the next, so with ccache every file using one would miss
# in a fresh build folder, which costs far more than the headers save.
set(LUMENARY_PCH_QT_CORE <QByteArray> <QDebug> <QDir> <QFile> <QHash> <QList> <QMap> <QMutex>
    <QObject> <QString> <QStringList> <QVariant> <QVector>)
set(LUMENARY_PCH_QT_WIDGETS ${LUMENARY_PCH_QT_CORE} <QColor> <QFont> <QImage> <QPainter> <QPixmap>
    <QApplication> <QDialog> <QLabel> <QPushButton> <QWidget>)

# lumenary_library(<target> [FOLDERS <subfolder>...] [DEPS <targets/libs>...])
# Builds every .cpp below the current folder (or below the listed subfolders
# only) into a static library.
function(lumenary_library target)
  cmake_parse_arguments(ARG "" "" "FOLDERS;DEPS" ${ARGN})
  set(roots ${CMAKE_CURRENT_SOURCE_DIR})
  if(ARG_FOLDERS)
    list(TRANSFORM ARG_FOLDERS PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/ OUTPUT_VARIABLE roots)
  endif()
  set(sources)
  foreach(root ${roots})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${root}/*.cpp ${root}/*.h)
    # A folder's program/ holds the main of a program target of its own.
    list(FILTER found EXCLUDE REGEX "/program/")
    list(APPEND sources ${found})
  endforeach()
  if(NOT sources MATCHES "\\.cpp")
    return()  # the folder has no code yet
  endif()
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${ARG_DEPS})
  if(CMAKE_CXX_COMPILER_LAUNCHER)
    # no precompiled headers (see above)
  elseif("Qt5::Widgets" IN_LIST ARG_DEPS OR "lumenary_app_widgets" IN_LIST ARG_DEPS)
    target_precompile_headers(${target} PRIVATE ${LUMENARY_PCH_QT_WIDGETS})
  elseif("Qt5::Core" IN_LIST ARG_DEPS)
    target_precompile_headers(${target} PRIVATE ${LUMENARY_PCH_QT_CORE})
  endif()
endfunction()

# lumenary_tests(<program> [QT | QT_GUI] [FOLDERS <subfolder>... | EXCEPT <subfolder>...]
#                [DEPS <targets/libs>...])
# One GoogleTest program from the *Test.cpp files below the current test
# folder (or below the listed subfolders only, or below all but the listed
# ones), registered with ctest as one entry: a process (and, for Qt programs,
# an application) per test case would cost more than the cases themselves
# under the sanitizers, and a program per subfolder more link time than its
# tests. QT programs start through the shared Qt test main with a QApplication
# (offscreen, HOME in a temporary folder); QT_GUI programs through the same
# main with a QGuiApplication, and link no Qt Widgets.
function(lumenary_tests program)
  cmake_parse_arguments(ARG "QT;QT_GUI" "" "FOLDERS;EXCEPT;DEPS" ${ARGN})
  if(ARG_QT)
    set(test_main lumenary_qt_widgets_test_support)
  elseif(ARG_QT_GUI)
    set(test_main lumenary_qt_test_support lumenary_qt_gui_test_main)
  else()
    set(test_main GTest::gtest_main)
  endif()
  set(sources)
  if(ARG_FOLDERS)
    foreach(folder ${ARG_FOLDERS})
      file(GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*Test.cpp)
      list(APPEND sources ${found})
    endforeach()
  else()
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*Test.cpp)
    foreach(folder ${ARG_EXCEPT})
      list(FILTER sources EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/${folder}/")
    endforeach()
  endif()
  add_executable(${program} ${sources})
  target_link_libraries(${program} PRIVATE ${ARG_DEPS} lumenary_test_support
                        ${test_main} GTest::gtest GTest::gmock)
  add_test(NAME ${program} COMMAND ${program} --gtest_brief=1
           WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  set_tests_properties(${program} PROPERTIES
    ENVIRONMENT "LUMENARY_CORPUS=${PROJECT_SOURCE_DIR}/../shared/corpus;QT_QPA_PLATFORM=offscreen")
endfunction()
