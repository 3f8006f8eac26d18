#pragma once

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>

class ConfigDBService;

// Typed settings of one owner (userId) and group over the `config` table.
// Values are stored as text: integers in decimal, floats as "%1" gives them
// (6 significant digits), booleans as "1"/"0". The string setter never writes
// an empty text, so a text setting can be removed but not set back to empty.
class ConfigBaseService {
public:
    explicit ConfigBaseService(const QString& databaseFile);
    ~ConfigBaseService();
    ConfigBaseService(const ConfigBaseService&) = delete;
    ConfigBaseService& operator=(const ConfigBaseService&) = delete;

    // Sets the owner and group of every later call.
    void reset(const QString& userId, const QString& groupName);
    // Creates the `config` table when missing.
    void init();

    // Empty when missing.
    QString getStringValueByName(const QString& name);
    // Every text of the owner's group by name, read in one statement.
    QHash<QString, QString> getStringValues();
    // An empty or null value is ignored: the earlier value stays.
    void setStringValueByName(const QString& name, const QString& value);
    // Sets the texts in one transaction; a value already stored is not
    // written again. Empty values are ignored, as above.
    void setStringValues(const QList<QPair<QString, QString>>& values);
    // 0 when missing, empty or not a base-10 number.
    int getIntegerValueByName(const QString& name);
    // Ignored when the name is empty.
    void setIntegerValueByName(const QString& name, int value);
    // 0 when missing, empty or not a number.
    float getFloatValueByName(const QString& name);
    // Ignored when the name is empty.
    void setFloatValueByName(const QString& name, float value);
    // True exactly when the stored text is "1".
    bool getBooleanValueByName(const QString& name);
    // The same for a text already read, as getStringValues gives it.
    static bool isTrue(const QString& stored);
    // Ignored when the name is empty.
    void setBooleanValueByName(const QString& name, bool value);
    // Removes the setting; ignored when the name is empty.
    void deleteValueByName(const QString& name);

private:
    QString userId;
    QString groupName;
    ConfigDBService* store;
};
