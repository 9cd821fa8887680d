#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class TDLGDisclosure;

// About box; "Disclosure" closes it and then opens the disclosure dialog.
class TFRMAboutVELK : public QDialog {
    Q_OBJECT
public:
    explicit TFRMAboutVELK(TDLGDisclosure* disclosure, QWidget* parent = nullptr);

    bool ShowDisclosureOnClose = false;
    QPushButton* Button1 = nullptr; // "Schließen"
    QPushButton* Button2 = nullptr; // "Disclosure"

    int exec() override;

    // What is running where, in three lines below the notices: the build version, the
    // database in use and the configuration files read (site file first).
    void setRunningInfo(const QString& version, const QString& database, const QString& configuration);
    QLabel* Label_Version = nullptr;
    QLabel* Label_Database = nullptr;
    QLabel* Label_Configuration = nullptr;

private:
    TDLGDisclosure* m_disclosure;
};
