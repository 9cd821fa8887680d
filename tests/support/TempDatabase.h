#pragma once

#include "SchemaScript.h"

#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <stdexcept>

#ifndef SURK_SCHEMA_DDL
#error "link surk_test_db, which names the schema script"
#endif

// A fresh, empty database file in its own temporary folder, made from the schema script.
// The schema is built once per test process and copied for every instance.
class TempDatabase {
public:
    static constexpr const char* user = "SYSDBA";
    static constexpr const char* password = "masterkey";

    TempDatabase() {
        if (!m_dir.isValid())
            throw std::runtime_error("no temporary folder");
        m_path = m_dir.filePath(QStringLiteral("SURK_QZ3.FDB"));
        if (!QFile::copy(templateFile(), m_path))
            throw std::runtime_error("cannot copy the template database");
        QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner);
    }

    const QString& path() const { return m_path; }
    QString dir() const { return m_dir.path(); }
    static QString schemaFile() { return QStringLiteral(SURK_SCHEMA_DDL); }

    // The empty database made from the schema, shared by the whole test process.
    static const QString& templateFile() {
        static std::unique_ptr<QTemporaryDir> dir;
        static QString file;
        if (file.isEmpty()) {
            dir = std::make_unique<QTemporaryDir>();
            file = dir->filePath(QStringLiteral("Leer_SURK_QZ3.FDB"));
            fb::createDatabaseFromScript(file, schemaFile(), QString::fromLatin1(user),
                                         QString::fromLatin1(password));
        }
        return file;
    }

private:
    QTemporaryDir m_dir;
    QString m_path;
};
