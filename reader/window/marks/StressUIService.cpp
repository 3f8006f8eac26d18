#include "reader/window/marks/StressUIService.h"

#include "reader/window/base/ReaderHandler.h"
#include "reader/window/marks/SaveStressCacheThread.h"
#include "reader/window/marks/SaveStressThread.h"
#include "reader/window/marks/SharedStressStore.h"
#include "reader/window/marks/StressBatchSaveService.h"
#include "reader/window/marks/StressCacheLoadThread.h"
#include "reader/window/marks/StressLoadService.h"

#include "app/foundation/http/CloudSettings.h"
#include "app/foundation/http/ReaderNetworkSettings.h"
#include "app/foundation/record/User.h"
#include "hub/Presenter.h"
#include "reader/engine/api/Stress.h"
#include "reader/engine/api/StressService.h"
#include "reader/engine/config/ConfigCoreService.h"
#include "reader/engine/stress/TextStress.h"

#include <QDateTime>
#include <QDebug>
#include <QMessageBox>
#include <QPushButton>
#include <QThreadPool>

namespace {
const char kUploadTitle[] = "上传笔记、书签";
const char kBookmarkGaveWay[] = "另一设备在书签的开始位置添加了标记, 书签已让位于该标记 !!";
}

StressUIService::StressUIService(QString bookId, const SDKParaInfo& parameters, StressService* store,
                                 ConfigCoreService* config, ReaderHandler* window, QThreadPool* pool, QObject* parent)
    : QObject(parent),
      bookId(std::move(bookId)),
      parameters(parameters),
      store(std::make_shared<SharedStressStore>(store)),
      config(config),
      window(window),
      pool(pool)
{
}

StressUIService::~StressUIService() = default;

StressService* StressUIService::getStore() const { return store->get(); }

bool StressUIService::isGuest() const
{
    return parameters.getUserId().isEmpty() || parameters.getUserId() == User::NoneLoginUserId;
}

void StressUIService::loadStress()
{
    StressService* marks = store->get();
    if (!marks || isGuest()) return;
    // Read on the work pool, whose one thread prepares the first page after
    // this job: the page shows its marks, and the window's build goes on
    // meanwhile. The window waits for the pool before it lets the store go.
    const QString user = parameters.getUserId();
    pool->start([this, marks, book = bookId, user] {
        marks->loadStress(book, user);
        const bool unsent = !marks->loadStressNoneUpload(book, user).empty();
        // The note server's marks merge into the local ones, so they are
        // fetched once these are in.
        QMetaObject::invokeMethod(
            this,
            [this, unsent] {
                hasNoneUpload = hasNoneUpload || unsent;
                if (!storeTaken) loadCloudStress();
            },
            Qt::QueuedConnection);
    });
}

void StressUIService::loadCloudStress()
{
    if (!store->get() || isGuest()) return;
    // Without a note server the book opens quietly with the local marks; a
    // push the reader asks for says why nothing went.
    if (!CloudSettings::isSecureAddress(ReaderNetworkSettings::noteBaseUrl())) {
        qDebug() << "marks not fetched: no usable note server address";
        return;
    }
    auto* job = new StressLoadService(config->getStressLastUpdateTimes(), bookId, parameters, store);
    connect(job, &StressLoadService::success, this, &StressUIService::stressLoadCloudFinish);
    connect(job, &StressLoadService::fail, this, &StressUIService::stressLoadCloudFail);
    job->load();
}

void StressUIService::stressLoadCloudFinish(long long newest)
{
    // Only upwards: a fetch that found nothing, or older marks, leaves it.
    if (newest > config->getStressLastUpdateTimes()) {
        qDebug() << "lastUpdateTimes :  " << newest;
        config->setStressLastUpdateTimes(newest);
    }
    const bool gaveWay = bookmarksGaveWay();
    if (newest != -1) showMarks();
    if (gaveWay) window->showMessage(tr(kBookmarkGaveWay));
}

void StressUIService::showMarks()
{
    window->makeNote();
    window->makeBookMarkList();
    window->repaint();
}

bool StressUIService::bookmarksGaveWay()
{
    // The merge of the answer that reported ran before the report arrived.
    StressService* marks = store->get();
    return marks && marks->takeBookmarksGivenWay() > 0;
}

void StressUIService::stressLoadCloudFail(QString message)
{
    window->makeNote();
    window->makeBookMarkList();
    window->showMessage(message);
}

void StressUIService::saveStress(Stress* stress)
{
    StressService* marks = store->get();
    if (!marks || !stress) return;
    TextStress* held = marks->getTextStress(stress->getNumber());
    if (!held || held->getStress() != stress) {
        held = marks->addStressToMemory(std::unique_ptr<Stress>(stress));
    }
    write(held->getStress());
}

void StressUIService::updateStress(Stress* stress)
{
    if (existStressFromMemory(stress)) write(stress);
}

void StressUIService::deleteStress(long long number)
{
    StressService* marks = store->get();
    TextStress* held = marks ? marks->getTextStress(number) : nullptr;
    if (!held) return;
    // The record outlives its entry with the store, so it can still be written.
    Stress* stress = held->getStress();
    stress->deleted = 1;
    marks->deleteStressFromMemory(stress);
    write(stress);
}

bool StressUIService::existStressFromMemory(Stress* stress)
{
    StressService* marks = store->get();
    return marks && stress && marks->getTextStress(stress->getNumber()) != nullptr;
}

void StressUIService::write(Stress* stress)
{
    // Changed here: unsent until the note server returns this state, and
    // newer than any copy fetched before now.
    stress->upload = 0;
    stress->times = QDateTime::currentMSecsSinceEpoch();
    auto* job = new SaveStressThread(*stress, store->get());
    job->setAutoDelete(true);
    connect(job, &SaveStressThread::success, this, &StressUIService::stressSuccess, Qt::QueuedConnection);
    pool->start(job);
}

void StressUIService::stressSuccess() { hasNoneUpload = true; }

void StressUIService::saveStressCache(const QString& content, const QString& translation)
{
    if (content.isEmpty() || translation.isEmpty() || !store->get()) return;
    pool->start(new SaveStressCacheThread(content, translation, store->get()));
}

void StressUIService::loadStressCache(const QString& content, int ticket)
{
    auto* job = new StressCacheLoadThread(content, ticket, store->get());
    job->setAutoDelete(true);
    connect(job, &StressCacheLoadThread::finish, this, &StressUIService::stressCacheLoaded, Qt::QueuedConnection);
    pool->start(job);
}

void StressUIService::keepStore(std::unique_ptr<StressService> taken)
{
    storeTaken = true;
    store->adopt(std::move(taken));
}

void StressUIService::uploadStress(std::unique_ptr<StressService> taken)
{
    keepStore(std::move(taken));
    if (!isGuest()) push(true);
}

void StressUIService::manualUploadStress()
{
    if (isGuest()) return;
    QMessageBox box(QMessageBox::Information, tr(kUploadTitle), tr("笔记和书签退出当前阅读时会自动上传到云端 !!"));
    QPushButton* upload = box.addButton(tr("继续上传"), QMessageBox::AcceptRole);
    box.addButton(tr("取消"), QMessageBox::RejectRole);
    Presenter* presenter = Presenter::current();
    if (presenter) presenter->run(&box);
    // Only the upload button uploads: Esc and closing the box answer "取消".
    if (box.clickedButton() != upload) return;
    push(false);
}

void StressUIService::push(bool closing)
{
    auto* job = new StressBatchSaveService(bookId, parameters, store, closing);
    if (!closing) {
        connect(job, &StressBatchSaveService::success, this, &StressUIService::uploadStressSuccess);
        connect(job, &StressBatchSaveService::fail, this, &StressUIService::uploadStressFail);
    }
    job->save();
}

void StressUIService::uploadStressSuccess()
{
    hasNoneUpload = false;
    if (bookmarksGaveWay()) {
        showMarks();
        window->showMessage(tr(kBookmarkGaveWay));
    }
    if (Presenter* presenter = Presenter::current()) presenter->information(nullptr, tr(kUploadTitle), tr("上传成功 !!"));
}

void StressUIService::uploadStressFail(QString message)
{
    if (Presenter* presenter = Presenter::current())
        presenter->information(nullptr, tr(kUploadTitle), tr("上传失败: ") + message);
}
