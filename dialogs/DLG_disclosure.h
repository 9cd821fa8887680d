#pragma once

#include <QDialog>

class QTextBrowser;
class QPushButton;

// Shows Disclosure.rtf from the program's folder, read again each time it is shown.
class TDLGDisclosure : public QDialog {
    Q_OBJECT
public:
    explicit TDLGDisclosure(const QString& programDir, QWidget* parent = nullptr);

    QTextBrowser* RichEdit1 = nullptr;
    QPushButton* OKBtn = nullptr;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void FormShow();
    QString m_programDir;
};
