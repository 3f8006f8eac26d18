#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QMovie;

// The loading animation: a frameless dialog playing a GIF. A missing or
// unreadable file shows an empty dialog.
class GIFAnimation : public QDialog {
    Q_OBJECT
public:
    explicit GIFAnimation(QString path, QWidget* parent = nullptr);
    ~GIFAnimation() override;

    QMovie* getMovie() const { return movie; }

    // The application's loading animation.
    static const char* const LoadingPath;

public slots:
    // Starts the movie and runs the dialog modally until it is closed.
    void start();
    // Stops the movie and closes the dialog.
    void stop();

private:
    QString path;
    QMovie* movie;
    QLabel* label;
};
