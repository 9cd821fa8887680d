#pragma once

#include "VELKBasis.h"

#include <QDate>
#include <QLineEdit>
#include <QString>
#include <functional>

// Called before any key handling of a masked edit with the Qt key code (Qt::Key) and the
// modifiers. Setting key to 0 consumes the key. While a handler is assigned, Tab no longer
// moves the focus: the handler gets it and decides.
using TKeyPreviewEvent = std::function<void(QObject* sender, int& key, Qt::KeyboardModifiers shift)>;

// A single-line edit whose typing runs through the mask engine when its mask has a kind.
// An empty masked field shows its partial mask as a coloured placeholder while it has the
// focus; Text() then reads empty. Leaving a field with an invalid text keeps the focus in it
// (no message box). Every refusal, of a key, a paste, a text from outside or a leave, goes
// through refuse(): a beep and a short hint beside the field that says what is expected.
//
// Whatever brings text into the field goes the same way: a key, a paste, a drop or an input
// method through the key handlers or the edit's validator, text that a screen reader or an
// automation tool sets (QAccessibleEditableTextInterface, which sets the platform text) as if
// it had been typed. A text the field cannot take is refused whole, the field keeps what it
// had: control characters always; with a width more characters than it; with
// Windows1252Only characters Windows-1252 cannot hold.
class TVELKCostomEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TVELKCostomEdit(QWidget* parent = nullptr);
    ~TVELKCostomEdit() override;

    // Leaving the field trims blanks and control characters at both ends. On by default;
    // every mask with a kind switches it off for good.
    bool AutoTrim() const { return m_autoTrim; }
    void SetAutoTrim(bool on) { m_autoTrim = on; }

    // No keystroke reaches the mask engine while set.
    bool ReadOnly() const { return isReadOnly(); }
    void SetReadOnly(bool on) { setReadOnly(on); }

    // The most characters the field takes, 0 for no limit. Unlike the line edit's maxLength,
    // a text that does not fit is refused whole, never cut.
    virtual int MaxChars() const { return m_maxChars; }
    void SetMaxChars(int chars) { m_maxChars = chars; }
    // Only characters Windows-1252 can hold (the text is stored or written in it).
    virtual bool Windows1252Only() const { return m_windows1252Only; }
    void SetWindows1252Only(bool on) { m_windows1252Only = on; }

    // Assigning Maske().SetStr(...) converts the current text by the new mask.
    TVELKMaske& Maske() { return m_maske; }
    const TVELKMaske& Maske() const { return m_maske; }
    // Copies the mask record and colour of source (none resets the mask); the text is left
    // as it stands.
    void SetMaske(const TVELKMaske* source);

    TAfterErrorEvent OnAfterErrorEvent;
    TKeyPreviewEvent OnKeyPreview;

    // The field's value text: empty while the placeholder is shown.
    QString Text() const;
    // Converts the text by the mask (defaults included) and marks the field modified when
    // the shown text changes. Conversion errors (an impossible date) reach the caller.
    virtual void SetText(const QString& value);
    // The same as SetText and SetText(""), so that code holding this class never bypasses
    // the mask.
    void setText(const QString& value) { SetText(value); }
    void clear() { SetText(QString()); }

    // Date value (days since 30.12.1899); an empty field gives 1 January of the year 1.
    // An impossible date raises SurkError.
    double AsDatum() const;
    // The same as a date (the whole days of AsDatum).
    QDate AsDate() const;
    // MaskNoValue (-2147483647) for an empty or unreadable number; the day number of a date.
    int AsInteger() const;
    QString GetMaskText() const;
    void SetMaskText(const QString& text);

    bool isTemplateShown() const { return m_templateState; }
    // Between the enter and the leave of the field.
    bool isEntered() const { return m_inside; }
    // Result of the last leave check.
    bool isValid() const { return m_valid; }

    // The leave check that a command runs before it stores or confirms anything, however it
    // was started (a click that arrives in one pass of the event loop, Enter, a shortcut,
    // code). The field in focus is checked and left as by the leave, but keeps the focus: its
    // text is normalised, written to its column and exited() is emitted. A field without the
    // focus has its text judged again as it stands; when the leave would change the text, it
    // is changed and the leave's reactions follow. A disabled or read-only field without the
    // focus is not judged: the user could not correct it. Returns false, after the beep, when
    // the text is refused; the field keeps its text. A field whose own leave refused the same
    // text a moment ago does not beep a second time.
    bool commitInput();
    // Whether the leave check would accept text (no beep, nothing changed).
    bool acceptsText(const QString& text) const;
    // A key, a paste, a drop, a composed or a set text refused: the beep, inputRefused, and
    // the reason as a hint beside the field (announced to screen readers). reason is a short
    // German text of what is expected, e.g. "Tag 31 gibt es im November nicht" or "Höchstens
    // 10 Zeichen".
    void refuse(const QString& reason);
    // A hint beside the field without a refusal (a text the leave completed).
    void showHint(const QString& text);

    // commitInput() of every field, the one in focus first. Every field is judged before any
    // leave reaction runs; the first that refuses its text gets the focus, with the pages that
    // hold it brought to the front. False when one refused: nothing may be stored or confirmed.
    static bool commitInputs(const QList<TVELKCostomEdit*>& fields);
    // The same for every masked edit under root (root's children in creation order).
    static bool commitInputs(const QWidget* root);

signals:
    // The field got the focus (not when it merely takes the focus back after an invalid leave
    // or when its window is reactivated).
    void entered();
    // The field was left with a valid (or accepted) text.
    void exited();
    // Something brought into the field was refused; reason as given to refuse().
    void inputRefused(const QString& reason);

protected:
    // Character handling of the underlying edit before the mask engine sees the character;
    // clearing ch stops the handling. The data-bound edit checks the column here.
    virtual void InheritedKeyPress(QChar& ch);
    // Key-down handling of the underlying edit before the mask engine; setting key to 0 stops.
    virtual void InheritedKeyDown(int& key, Qt::KeyboardModifiers shift);
    // Whether a masked result text may replace the current one (the bound edit checks the
    // column width); a refusal must go through refuse().
    virtual bool AcceptResult(const QString& result);
    // Why the underlying edit may not take a change the user made without the mask engine
    // (typing into an unmasked field, paste, drop, input method); empty when it may. No
    // side effects: the validator asks it.
    virtual QString platformEditRefusal(const QString& newText) const;
    // Why a text set from outside (a screen reader) cannot become the field's text as if typed
    // from an empty field; empty when it can, and result is then the text typing it gives.
    virtual QString outsideTextRefusal(const QString& text, QString& result);
    // The underlying edit's own handling of a valid leave, before exited() (the bound edit
    // writes the column here).
    virtual void InheritedLeave() {}

    void ShowMaskTemplate(bool on);
    void SetTextIfChanged(const QString& text);
    void MaskChanged();

    // Sets the shown text without conversion, keeping the modified flag.
    void setPlatformText(const QString& text);
    bool hasMaskKind() const { return m_maske.MaskKind() != mkNone; }
    // A masked keystroke or leave normally changes the text through the engine only.
    bool ownsTyping() const { return hasMaskKind() && !isReadOnly(); }

    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void inputMethodEvent(QInputMethodEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    void doEnter();
    void doLeave();
    void baseLeave();
    void retakeFocus();
    // The leave check proper: false when the mask refuses text and no OnAfterErrorEvent
    // handler accepts it; result is the text the leave leaves.
    bool judgeText(const QString& text, QString& result, bool signal);
    // The hint for a text the leave changed into another one than typed.
    void tellCompletion(const QString& typed, const QString& result);
    bool judgedByCommands() const;
    // The focus back into the field after a command's check refused its text.
    void takeFocusForCorrection();
    void handleCharacter(QChar ch);
    // A text the platform edit took without any key handler: judged as typed.
    void handleOutsideText(const QString& text);
    // The refusal the validator found for a user edit that the platform edit then undid.
    void flushPendingRefusal();
    void applyEngineResult(const QString& result, int caretStart, int selLength);
    int caretStart() const;
    int selLength() const;

    TVELKMaske m_maske;
    bool m_autoTrim = true;
    bool m_templateState = false;
    bool m_valid = true;
    bool m_inside = false;   // enter handled, leave pending
    bool m_retaking = false; // taking the focus back after an invalid leave
    bool m_settingText = false;
    bool m_userEdited = false; // the platform edit reported a user edit (textEdited)
    int m_maxChars = 0;
    bool m_windows1252Only = false;
    mutable QString m_pendingRefusal;
    int m_eventDepth = 0;
    QString m_lastText;    // the shown text as last accepted
    QString m_refusedText; // the text of the last refused leave check
    friend class TypingGuard;
};

// A masked edit for one field of a record: it shows the value it is given and gives back its
// text; Escape brings the value given back. Its text is always Windows-1252 and at most
// MaxChars() long. While the field may not be changed (changeRefusal), keys that would change
// it and text brought in from outside (a screen reader) are refused with the reason.
class TVELKCostomDBEdit : public TVELKCostomEdit {
    Q_OBJECT
public:
    explicit TVELKCostomDBEdit(QWidget* parent = nullptr);
    ~TVELKCostomDBEdit() override;

    // Shows the value as given, not converted by the mask (a stored value the mask would not
    // take stays as it is), and remembers it for Escape.
    void setValue(const QString& text);
    const QString& givenValue() const { return m_value; }
    // Shows the value given again, dropping what was typed since.
    void reset();

    bool Windows1252Only() const override { return true; }

    // Why the field takes no change now; empty when it does. By default a disabled field takes
    // none, also not from a screen reader.
    virtual QString changeRefusal() const;

protected:
    void InheritedKeyPress(QChar& ch) override;
    void InheritedKeyDown(int& key, Qt::KeyboardModifiers shift) override;
    bool AcceptResult(const QString& result) override;
    QString outsideTextRefusal(const QString& text, QString& result) override;

private:
    QString m_value;
};

// Free-standing masked edit (dialog fields).
class TVELKEdit : public TVELKCostomEdit {
    Q_OBJECT
public:
    explicit TVELKEdit(QWidget* parent = nullptr);

    // Assigns the date value's text through SetText.
    void SetDatum(double value);
    void SetDate(const QDate& date);
};

// Masked edit for a field of a record.
class TVELKDBEdit : public TVELKCostomDBEdit {
    Q_OBJECT
public:
    explicit TVELKDBEdit(QWidget* parent = nullptr);
};
