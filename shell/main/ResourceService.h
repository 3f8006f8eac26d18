#pragma once

#include <QObject>
#include <QString>

// Knows where the XHTML page template of converted TXT chapters lives in the
// library folder and puts it there from the resources.
class ResourceService : public QObject {
    Q_OBJECT
public:
    void setResourcePath(const QString& folder);
    // "xhtml.temp" in the folder.
    QString getXhtmlTemplete() const;
    // Writes the template when no file is there yet; an existing file is kept
    // as it is. The file appears whole or not at all. False when it could not
    // be written.
    bool handleXhtmlTemplete();

    static const char* const TemplateResource;

private:
    QString folder;
};
