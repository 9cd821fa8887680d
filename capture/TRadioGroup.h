#pragma once

#include "CodeList.h"

#include <QColor>
#include <QGroupBox>
#include <QList>

class QGridLayout;
class QRadioButton;

// A framed group of radio buttons with a caption, its items laid out in two columns, each
// item carrying its code-list entry. ItemIndex -1 means nothing is selected.
//
// itemIndexChanged fires for every change of the selection, made by the user or by the
// program, so reactions such as colouring follow both. The group is one Tab stop: only the
// selected item (or the first, while none is selected) takes the focus by Tab; the arrow
// keys move the selection within the group, and a typed letter or digit chooses the item
// whose text starts with it or whose code it is ("j" or "1" for "Ja", "n" or "0" for "Nein").
class TRadioGroup : public QGroupBox {
    Q_OBJECT
public:
    explicit TRadioGroup(const QString& caption, QWidget* parent = nullptr);
    ~TRadioGroup() override;

    int count() const { return static_cast<int>(m_items.size()); }
    const TDB_Obj& item(int index) const { return m_items.at(index); }
    QRadioButton* button(int index) const { return m_buttons.at(index); }

    void clearItems();
    void addItem(const TDB_Obj& obj);

    int itemIndex() const { return m_index; }
    // Any index outside the items selects nothing.
    void setItemIndex(int index);

    // Colour of the caption and the item texts; an invalid colour restores the normal one.
    void setTextColor(const QColor& color);
    QColor textColor() const;

Q_SIGNALS:
    void itemIndexChanged(int index);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void relayout();
    void updateTabStop();
    void moveSelection(int step);
    // Chooses the item a typed character names; false when none does.
    bool selectByKey(const QString& text);

    QGridLayout* m_grid = nullptr;
    QList<TDB_Obj> m_items;
    QList<QRadioButton*> m_buttons;
    int m_index = -1;
    bool m_settingItems = false; // setItemIndex sets the items itself
};
