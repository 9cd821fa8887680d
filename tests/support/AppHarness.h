#pragma once

// Builds the whole program (SurkApplication) in a temporary program folder that holds the
// staged configuration file and the template database, with its own settings file, so a
// test drives the real main window against a real database.

#include "CaptureControls.h"
#include "DM_QZ3.h"
#include "FrmSURK_QZ.h"
#include "OverviewPage.h"
#include "RecordForm.h"
#include "RecordingPrompts.h"
#include "RegIniFile.h"
#include "SiteParameters.h"
#include "SurkApplication.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest/QTest>
#include <memory>
#include <optional>

class AppHarness {
public:
    // Prepares the folder; start() builds and starts the program.
    AppHarness() {
        const QString stage = qEnvironmentVariable("SURK_STAGE_DIR");
        QDir(dir.path()).mkpath(QStringLiteral("DBs"));
        ok = QFile::copy(stage + QStringLiteral("/SURK_QZ3_Codex.Ini"),
                         path(QStringLiteral("SURK_QZ3_Codex.Ini"))) &&
             QFile::copy(stage + QStringLiteral("/DBs/Leer_SURK_QZ3.FDB"),
                         path(QStringLiteral("DBs/Leer_SURK_QZ3.FDB"))) &&
             QFile::copy(stage + QStringLiteral("/Disclosure.rtf"), path(QStringLiteral("Disclosure.rtf")));
    }
    ~AppHarness() { stop(); }

    QString path(const QString& relative) const { return QDir(dir.path()).filePath(relative); }
    QString settingsFile() const { return path(QStringLiteral("settings/Einstellungen.reg")); }
    QString databaseFile() const { return path(QStringLiteral("DBs/SURK_QZ3.FDB")); }
    QString exportLogFile() const { return path(QStringLiteral("data/Export-Protokoll.txt")); }

    // Stores the site's facility id and, when given, its care level in the settings file, as
    // an earlier start would have left them.
    void writeSite(const QString& facilityId, std::optional<int> careLevel = std::nullopt) const {
        QDir().mkpath(QFileInfo(settingsFile()).absolutePath());
        RegIniFile reg(settingsFile());
        reg.WriteString(QStringLiteral("Einrichtungs-ID"), QStringLiteral("ID"), facilityId);
        if (careLevel)
            reg.WriteInteger(QStringLiteral("VersStufe"), QStringLiteral("ID"), *careLevel);
    }

    // Builds the program and runs the start-up sequence (as on the first activation).
    // Questions of the start-up are answered from prompts' prepared answers.
    SurkApplication& start() {
        SurkApplication::Options o;
        o.programFile = path(QStringLiteral("SURK_QZ3"));
        o.showSplash = false;
        o.settingsFile = settingsFile();
        o.exportLogFile = exportLogFile();
        app = std::make_unique<SurkApplication>(o);
        app->mainWindow()->resize(1280, 800);
        app->mainWindow()->show();
        app->FormActivate();
        QCoreApplication::processEvents();
        return *app;
    }

    // Ends the program as closing the window would, so that a later start() finds the
    // database free.
    void stop() {
        if (!app)
            return;
        app->mainWindow()->lifecycle().abandon();
        app->mainWindow()->close();
        app.reset();
    }

    TFormSURK_QZ3& window() { return *app->mainWindow(); }
    TDataModule_QZ3& dm() { return *app->dataModule(); }

    QTemporaryDir dir;
    bool ok = false;
    RecordingPrompts prompts;
    std::unique_ptr<SurkApplication> app;
};
