#pragma once

#include <QDialog>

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

private:
    TDLGDisclosure* m_disclosure;
};
