/*
 * Converts typed settings to and from text and passes them to a database store that it owns. The
 * owner and group set by reset() go into every read and write, so reset() has to come before them.
 * Nothing is cached here: each getter asks the store again.
 */
#include "app/foundation/config/ConfigBaseService.h"

#include "app/foundation/db/ConfigDBService.h"

ConfigBaseService::ConfigBaseService(const QString& databaseFile) : store(new ConfigDBService(databaseFile)) {}

ConfigBaseService::~ConfigBaseService() {
    delete store;
}

void ConfigBaseService::reset(const QString& userId, const QString& groupName) {
    this->userId = userId;
    this->groupName = groupName;
}

void ConfigBaseService::init() {
    store->init();
}

QString ConfigBaseService::getStringValueByName(const QString& name) {
    return store->getValue(userId, groupName, name);
}

QHash<QString, QString> ConfigBaseService::getStringValues() {
    return store->getValues(userId, groupName);
}

void ConfigBaseService::setStringValueByName(const QString& name, const QString& value) {
    if (value.isEmpty()) return;
    store->setValue(userId, groupName, name, value);
}

void ConfigBaseService::setStringValues(const QList<QPair<QString, QString>>& values) {
    QList<QPair<QString, QString>> set;
    for (const auto& value : values)
        if (!value.second.isEmpty()) set << value;
    // When every value was empty the store is not called, which spares a transaction.
    if (!set.isEmpty()) store->setValues(userId, groupName, set);
}

int ConfigBaseService::getIntegerValueByName(const QString& name) {
    // A failed conversion yields 0, so "12a" cannot be told from a stored "0".
    return getStringValueByName(name).toInt(nullptr, 10);
}

void ConfigBaseService::setIntegerValueByName(const QString& name, int value) {
    if (name.isEmpty()) return;
    store->setValue(userId, groupName, name, QString::number(value, 10));
}

float ConfigBaseService::getFloatValueByName(const QString& name) {
    return getStringValueByName(name).toFloat();
}

void ConfigBaseService::setFloatValueByName(const QString& name, float value) {
    if (name.isEmpty()) return;
    // 0.1234567 is stored as "0.123457", so a float may not read back exactly.
    store->setValue(userId, groupName, name, QStringLiteral("%1").arg(double(value)));
}

bool ConfigBaseService::getBooleanValueByName(const QString& name) {
    return isTrue(getStringValueByName(name));
}

bool ConfigBaseService::isTrue(const QString& stored) {
    return stored == QLatin1String("1");
}

void ConfigBaseService::setBooleanValueByName(const QString& name, bool value) {
    if (name.isEmpty()) return;
    // A stored "0" and a missing setting both read as false; only removal takes the row away.
    store->setValue(userId, groupName, name, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void ConfigBaseService::deleteValueByName(const QString& name) {
    if (name.isEmpty()) return;
    store->unsetValue(userId, groupName, name);
}
