/*
 * Plays a movie in a label inside a modal dialog; start blocks in exec until stop accepts the
 * dialog or it is closed otherwise.
 */
#include "app/foundation/window/GIFAnimation.h"

#include "app/foundation/widget/GridLayout.h"

#include <QLabel>
#include <QMovie>

const char* const GIFAnimation::LoadingPath = ":/gif/gif/loading.gif";

// The movie reads the member, as the parameter has been moved from; path must stay declared before
// movie.
GIFAnimation::GIFAnimation(QString path, QWidget* parent)
    : QDialog(parent), path(std::move(path)), movie(new QMovie(this->path)), label(new QLabel) {
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setAutoFillBackground(true);
    setContentsMargins(0, 0, 0, 0);
    label->setContentsMargins(0, 0, 0, 0);
    label->setStyleSheet("background: transparent;  border:none;");
    label->setMovie(movie);
    // The dialog takes the size of the animation's frames.
    auto* layout = new GridLayout(0, 0);
    layout->addWidget(label, 0, 0);
    setLayout(layout);
    // Loading the first frame gives frameRect its size before the movie runs.
    if (movie->isValid() && movie->jumpToFrame(0)) label->setFixedSize(movie->frameRect().size());
}

GIFAnimation::~GIFAnimation() {
    delete label;
    // The movie has no parent to delete it.
    delete movie;
}

void GIFAnimation::start() {
    movie->start();
    exec();
}

void GIFAnimation::stop() {
    movie->stop();
    accept();
}
