#pragma once

#include <QString>

// One question of the help window, with its answer and up to two pictures.
struct HelpEntity {
    QString question;
    QString answer;
    QString picturePath;
    QString secondPicturePath;
};
