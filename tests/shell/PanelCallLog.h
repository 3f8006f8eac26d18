#pragma once

#include <QStringList>
#include <QVariant>

// Adds "<panel>.<operation>" to the shared log of the recording panels, with
// "(argument)" when the operation has one.
inline void logPanelCall(QStringList* log, const char* panel, const char* operation,
                         const QVariant& argument = {}) {
    QString entry = QLatin1String(panel) + QLatin1Char('.') + QLatin1String(operation);
    if (argument.isValid()) entry += QLatin1Char('(') + argument.toString() + QLatin1Char(')');
    log->append(entry);
}
