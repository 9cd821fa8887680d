#pragma once

#include <QDialog>
#include <QString>

class QCheckBox;
class QGroupBox;
class QListWidget;
class QPushButton;

// The item of one entry of the sort list: the column it sorts by.
struct TDBFeld_Obj {
    QString FeldName;
};

// Choice of the overview's sort columns in order of precedence. The caller sets SortOrder,
// shows the dialog modally and reads SortOrder back after a confirmation.
class TSortOrderDlg : public QDialog {
    Q_OBJECT
public:
    explicit TSortOrderDlg(QWidget* parent = nullptr);

    // Column names of SURK_QZ3_STAMMDATA joined by ";" in order of precedence; empty for none.
    QString SortOrder;

    // Appends the entry of a box that became ticked, removes it when the box became unticked.
    void ToggleSortField(QCheckBox* box, const QString& listEntry, const QString& columnName);
    void B_ResetClick();
    // Rebuilds the boxes and the list from SortOrder.
    void FormShow();
    void OKBtnClick();

    // The item of the list entry at row.
    TDBFeld_Obj Feld(int row) const;

    QPushButton* B_Reset = nullptr;
    QGroupBox* GroupBox_SortiertNach = nullptr;
    QCheckBox* CB_ID = nullptr;
    QCheckBox* CB_Name = nullptr;
    QCheckBox* CB_Vorname = nullptr;
    QCheckBox* CB_GebDatum = nullptr;
    QCheckBox* CB_AnDatum = nullptr;
    QCheckBox* CB_Patnummer = nullptr;
    QCheckBox* CB_Fallnummer = nullptr;
    QGroupBox* GroupBox_Reihenfolge = nullptr;
    QListWidget* LB_SortOrder = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

protected:
    void showEvent(QShowEvent* e) override;

private:
    struct Column {
        QCheckBox* box;
        QString listEntry;
        QString name;
    };
    QList<Column> m_columns;
};
