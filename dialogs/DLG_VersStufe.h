#pragma once

#include "CodeList.h"

#include <QDialog>
#include <QList>

class QComboBox;
class QFrame;
class QLabel;
class QPushButton;

// Choice of the site's care level from the entries of the window's care-level box. The
// caller copies the entries in, sets VersStufe, shows the dialog modally and reads VersStufe
// back after a confirmation.
class TVersStufeDlg : public QDialog {
    Q_OBJECT
public:
    explicit TVersStufeDlg(QWidget* parent = nullptr);

    // A code of the care-level list; 0 or less for none.
    int VersStufe = -1;

    // Replaces the entries by copies of the given box's entries (label and TDB_Obj).
    void CopyItemsFrom(const QComboBox* combo);
    // Replaces the entries by these code-list entries.
    void SetItems(const QList<TDB_Obj>& entries);
    // Code of the selected entry; -1 when none is selected.
    int SelectedCode() const;
    void FormShow();
    void OKBtnClick();

    QFrame* Bevel1 = nullptr;
    QLabel* Label1 = nullptr;
    QComboBox* CoB_VersorgStufe = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
};
