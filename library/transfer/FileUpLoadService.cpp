/*
 * Drives one upload as a chain of pool jobs in which the signal of a finished job starts the next.
 * A file the existence check finds goes straight to the confirmation, while an unknown one first
 * needs a token and the transfer. A failure in any job ends the chain through fileUpLoadFail. The
 * token and cloudFileName live on between the steps, so one object should carry one upload at a
 * time.
 */
#include "library/transfer/FileUpLoadService.h"

#include "app/foundation/record/FileEntity.h"
#include "app/foundation/record/User.h"
#include "library/transfer/BookQINiuUpLoadService.h"
#include "library/transfer/BookUploadTokenQiNiuService.h"
#include "library/transfer/ConfirmFileService.h"
#include "library/transfer/FileExistService.h"

#include <QThreadPool>

QThreadPool* FileUpLoadService::UpLoadThreadPool() {
    static QThreadPool* pool = [] {
        // Queued signals carry a SevenFile by value between threads, so Qt must know the type
        // before the first job runs.
        qRegisterMetaType<SevenFile>();
        auto* made = new QThreadPool();
        made->setMaxThreadCount(1);
        return made;
    }();
    return pool;
}

FileUpLoadService::FileUpLoadService(User* user) : token(user->userToken) { UpLoadThreadPool(); }

void FileUpLoadService::upLoadFile(FileEntity* entity) {
    auto* job = new FileExistService(token, entity);
    // Connected before the start: the pool may run the job at once, and a signal sent earlier
    // would be lost.
    connect(job, &FileExistService::fileExist, this, &FileUpLoadService::fileExist);
    connect(job, &FileExistService::fileNotExist, this, &FileUpLoadService::fileNotExist);
    connect(job, &FileExistService::error, this, &FileUpLoadService::fileUpLoadFail);
    UpLoadThreadPool()->start(job);
}

void FileUpLoadService::forceUpLoadFile(FileEntity* entity) {
    // The name is made from the item here, as no existence job runs to supply it.
    fileNotExist(FileExistService::makeCloudFileName(entity), entity);
}

void FileUpLoadService::fileNotExist(QString name, FileEntity* entity) {
    // Kept because the token reply does not carry the name, which fileUpLoadToken needs.
    cloudFileName = name;
    auto* job = new BookUploadTokenQiNiuService(entity, token);
    connect(job, &BookUploadTokenQiNiuService::upLoadTokenSuccess, this, &FileUpLoadService::fileUpLoadToken);
    connect(job, &BookUploadTokenQiNiuService::upLoadTokenFail, this, &FileUpLoadService::fileUpLoadFail);
    UpLoadThreadPool()->start(job);
}

void FileUpLoadService::fileUpLoadToken(FileEntity* entity, QString uploadToken) {
    auto* job = new BookQINiuUpLoadService(entity, cloudFileName, uploadToken);
    connect(job, &BookQINiuUpLoadService::upLoadProgress, this, &FileUpLoadService::fileUpLoadProgress);
    connect(job, &BookQINiuUpLoadService::upLoadSuccess, this, &FileUpLoadService::fileUpLoadSuccess);
    connect(job, &BookQINiuUpLoadService::upLoadFail, this, &FileUpLoadService::fileUpLoadFail);
    UpLoadThreadPool()->start(job);
}

void FileUpLoadService::fileUpLoadProgress(qint64 done, qint64 total, FileEntity* entity) {
    emit progress(done, total, entity);
}

// A file just sent needs the same confirmation as one the store already had.
void FileUpLoadService::fileUpLoadSuccess(SevenFile sevenFile, FileEntity* entity) { fileExist(sevenFile, entity); }

void FileUpLoadService::fileExist(SevenFile sevenFile, FileEntity* entity) {
    auto* job = new ConfirmFileService(sevenFile, entity, token);
    connect(job, &ConfirmFileService::confirmFileSuccess, this, &FileUpLoadService::confirmFileSuccess);
    connect(job, &ConfirmFileService::confirmFileFail, this, &FileUpLoadService::fileUpLoadFail);
    UpLoadThreadPool()->start(job);
}

void FileUpLoadService::fileUpLoadFail(FileEntity* entity, QString message) { emit fail(entity, message); }

void FileUpLoadService::confirmFileSuccess(FileEntity* entity) { emit success(entity); }
