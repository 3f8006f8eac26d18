# Helpers shared by every folder: one library target per source folder, one test
# program per test folder. Sources are picked up by glob so a new class needs no
# edit here; headers are included by their path from the repository root.

# Unity builds: the sources of one folder compile together, as one translation
# unit per batch of at most LUMENARY_UNITY_BATCH files, which spares parsing the
# same Qt, standard and test headers and optimising the same inline code in
# every file. Batches never cross folders, so a new file changes only the
# batches of its own folder. The files of a batch share one translation unit,
# so their names at file scope (in an anonymous namespace, or static) must
# differ: files that declare the same name at the start of a line, as this
# code's file-scope declarations stand, go into different batches. A file that
# still cannot share a translation unit is set apart in its folder's
# CMakeLists.txt:
#   set_source_files_properties(File.cpp PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
option(LUMENARY_UNITY "Compile the sources of each folder together (unity build)" ON)
set(LUMENARY_UNITY_BATCH 8 CACHE STRING "Most source files in one unity batch")

# The names <source> defines at the start of a line: types, aliases,
# functions, variables and constants (a qualified name like Class::member is
# not one of them).
function(lumenary_file_scope_names source out)
  set(identifier "[A-Za-z_][A-Za-z0-9_]*")
  set(type_definition "^(class|struct|union|enum|enum class) (${identifier})( final)?( *[:{].*)?$")
  set(alias "^using (${identifier}) =")
  set(declaration "^[A-Za-z_][A-Za-z0-9_:<>,*& ]*[ *&>](${identifier}) *([({=[].*)?$")
  file(STRINGS ${source} lines REGEX "^[A-Za-z_]")
  set(names)
  foreach(line IN LISTS lines)
    if(line MATCHES "${type_definition}")
      list(APPEND names ${CMAKE_MATCH_2})
    elseif(line MATCHES "${alias}")
      list(APPEND names ${CMAKE_MATCH_1})
    elseif(NOT line MATCHES "^(namespace|using|return|template|typedef|extern \"C\")( |$)"
           AND line MATCHES "${declaration}")
      list(APPEND names ${CMAKE_MATCH_1})
    endif()
  endforeach()
  set(${out} ${names} PARENT_SCOPE)
endfunction()

# Groups the sources of <target> into batches by folder; a file goes into the
# first batch of its folder that has room and none of its names. A file left
# alone in a batch compiles on its own.
function(lumenary_unity_batches target)
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  set(folders)
  foreach(source ${sources})
    if(NOT source MATCHES "\\.(cpp|c)$")
      continue()
    endif()
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${source_dir})
    cmake_path(IS_PREFIX PROJECT_SOURCE_DIR ${source} NORMALIZE ours)
    if(NOT ours)
      continue()  # generated in the build folder
    endif()
    # Set apart, or compiled with options of its own (which CMake never batches).
    set(alone OFF)
    foreach(property SKIP_UNITY_BUILD_INCLUSION COMPILE_DEFINITIONS COMPILE_OPTIONS COMPILE_FLAGS INCLUDE_DIRECTORIES)
      get_source_file_property(value ${source} TARGET_DIRECTORY ${target} ${property})
      if(value)
        set(alone ON)
      endif()
    endforeach()
    if(alone)
      continue()
    endif()
    cmake_path(RELATIVE_PATH source BASE_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE relative)
    cmake_path(GET relative PARENT_PATH folder)
    string(MAKE_C_IDENTIFIER "${folder}" folder)
    if(NOT folder IN_LIST folders)
      list(APPEND folders ${folder})
      set(files_${folder})
    endif()
    list(APPEND files_${folder} ${source})
  endforeach()
  set(any OFF)
  foreach(folder ${folders})
    list(LENGTH files_${folder} count)
    if(count LESS 2)
      continue()
    endif()
    # Even batches: nine files make batches of five and four, not eight and one.
    math(EXPR room "(${count} + ${LUMENARY_UNITY_BATCH} - 1) / ${LUMENARY_UNITY_BATCH}")
    math(EXPR room "(${count} + ${room} - 1) / ${room}")
    set(batches 0)
    foreach(source ${files_${folder}})
      lumenary_file_scope_names(${source} names)
      set(batch 0)
      while(batch LESS batches)
        list(LENGTH batch_files_${batch} size)
        if(size LESS room)
          set(shared OFF)
          foreach(name ${names})
            if(name IN_LIST batch_names_${batch})
              set(shared ON)
              break()
            endif()
          endforeach()
          if(NOT shared)
            break()
          endif()
        endif()
        math(EXPR batch "${batch} + 1")
      endwhile()
      if(batch EQUAL batches)
        set(batch_files_${batch})
        set(batch_names_${batch})
        math(EXPR batches "${batches} + 1")
      endif()
      list(APPEND batch_files_${batch} ${source})
      list(APPEND batch_names_${batch} ${names})
    endforeach()
    set(batch 0)
    while(batch LESS batches)
      list(LENGTH batch_files_${batch} size)
      if(size GREATER 1)
        set_source_files_properties(${batch_files_${batch}} TARGET_DIRECTORY ${target}
                                    PROPERTIES UNITY_GROUP ${folder}_${batch})
        set(any ON)
      endif()
      math(EXPR batch "${batch} + 1")
    endwhile()
  endforeach()
  if(any)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      # A class with a member of a type from an anonymous namespace is no
      # fault in a .cpp file, included into a batch or not.
      target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-Wno-subobject-linkage>)
    endif()
  endif()
endfunction()

# lumenary_unity_build(<folder>): unity batches for every library and program
# defined in <folder> and below (called once, at the end of the top level).
function(lumenary_unity_build folder)
  if(NOT LUMENARY_UNITY)
    return()
  endif()
  get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
      lumenary_unity_batches(${target})
    endif()
  endforeach()
  get_property(subfolders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
  foreach(subfolder ${subfolders})
    lumenary_unity_build(${subfolder})
  endforeach()
endfunction()

# Precompiled headers for the Qt libraries: the Qt headers nearly every file
# includes, compiled once per library instead of in every batch. Only without
# a compiler launcher: with ccache they save less than they cost, since ccache
# keeps each batch's object and a batch already parses the headers once for
# several files (a test program's header, some 290 MB and ten seconds to make,
# saved about a second of a batch's ten).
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

# The tests' own code compiles without optimisation: optimising their many
# small functions and the test framework's templates took most of a build,
# while their run time goes to the code under test, which keeps its level.
set(LUMENARY_TEST_CODE_OPTIONS -O0 CACHE STRING "Compile options of the test programs' own code")
function(lumenary_test_code target)
  target_compile_options(${target} PRIVATE ${LUMENARY_TEST_CODE_OPTIONS})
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
  lumenary_test_code(${program})
  add_test(NAME ${program} COMMAND ${program} --gtest_brief=1
           WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  set_tests_properties(${program} PROPERTIES
    ENVIRONMENT "LUMENARY_CORPUS=${PROJECT_SOURCE_DIR}/../shared/corpus;QT_QPA_PLATFORM=offscreen")
endfunction()

# The order in which the dynamic linker looks symbols up is the program's list
# of the libraries it needs, then theirs, breadth first; every lookup, the
# program's and each library's (most of a library's calls into itself among
# them), walks that list until the library that defines the symbol. With the
# program's own list first, a lookup in the C library passed some twenty
# libraries, one in ICU or libdbus thirty to forty. LUMENARY_LOOKUP_ORDER names
# the libraries most lookups at the start end in, most first; libm comes before
# the C library, which defines some of its functions too, so that every symbol
# binds where it did. Only libraries the program loads anyway are named: each is
# taken from where the Qt libraries it links find theirs, and one they do not
# load is left out.
set(LUMENARY_LOOKUP_ORDER m c stdc++ Qt5Core sqlite3 Qt5Gui icuuc Qt5Widgets dbus-1 X11 systemd harfbuzz png16
    freetype xcb Qt5Sql Qt5Network gssapi_krb5 zstd md lzma)

# lumenary_lookup_order(<program>): the libraries of LUMENARY_LOOKUP_ORDER
# first in the program's list, in that order (about a fifth fewer instructions
# in the dynamic linker before main). Static libraries come first on the link
# line, so the order is given among the link options, ahead of the objects,
# where only a library named without --as-needed is kept.
function(lumenary_lookup_order target)
  get_property(files GLOBAL PROPERTY LUMENARY_LOOKUP_FILES)
  if(NOT files)
    # Qt's libraries and sqlite3, which the program links itself, and those they load.
    find_library(LUMENARY_SQLITE_FILE sqlite3 REQUIRED)
    set(linked)
    set(pairs "libsqlite3.so. => ${LUMENARY_SQLITE_FILE}")
    foreach(module Core Gui Widgets Network Sql DBus)
      get_target_property(file Qt5::${module} LOCATION)
      list(APPEND linked ${file})
      list(APPEND pairs "libQt5${module}.so. => ${file}")
    endforeach()
    execute_process(COMMAND ldd ${linked} OUTPUT_VARIABLE listed COMMAND_ERROR_IS_FATAL ANY)
    string(REGEX MATCHALL "lib[^ \t\n]+\\.so[^ \t\n]* => /[^ \t\n]+" loaded "${listed}")
    list(APPEND pairs ${loaded})
    foreach(stem ${LUMENARY_LOOKUP_ORDER})
      foreach(pair ${pairs})
        string(FIND "${pair}" "lib${stem}.so." at)
        if(at EQUAL 0)
          string(REGEX REPLACE ".* => " "" file "${pair}")
          list(APPEND files ${file})
          break()
        endif()
      endforeach()
    endforeach()
    set_property(GLOBAL PROPERTY LUMENARY_LOOKUP_FILES ${files})
  endif()
  target_link_options(${target} PRIVATE LINKER:--push-state,--no-as-needed ${files} LINKER:--pop-state)
endfunction()
