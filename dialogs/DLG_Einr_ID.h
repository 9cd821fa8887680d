#pragma once

#include <QDialog>
#include <QString>

class QFrame;
class QLabel;
class QPushButton;
class TVELKEdit;

// Entry of the site's facility id. The caller sets Einr_ID, shows the dialog modally and
// reads Einr_ID back after a confirmation; an empty id is never handed back, nor one that
// would break the fields of an exported line.
class TEinr_ID_Dlg : public QDialog {
    Q_OBJECT
public:
    explicit TEinr_ID_Dlg(QWidget* parent = nullptr);

    QString Einr_ID;
    // The longest id the edit takes.
    static constexpr int kMaxLength = 10;

    // An id with a ";" or a control character is refused with this message; the dialog stays
    // open.
    static bool isAcceptable(const QString& id);
    static const QString kRefusedMessage;

    void FormShow();
    void OKBtnClick();

    QFrame* Bevel1 = nullptr;
    QLabel* Label1 = nullptr;
    TVELKEdit* VELKEdit_Einr_ID = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

    // Confirming, however it is done, first runs the leave check of the edit.
    void done(int result) override;

protected:
    void showEvent(QShowEvent* e) override;
};
