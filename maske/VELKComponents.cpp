#include "VELKComponents.h"

#include "Cp1252.h"
#include "InputHint.h"
#include "MaskDescription.h"
#include "Prompts.h"
#include "RecordRules.h"
#include "SurkError.h"

#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QPalette>
#include <QPointer>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimer>
#include <QValidator>

// Judges every change the user makes past the key handlers (typing into an unmasked field,
// paste from a key, the context menu or the selection, drops, input methods, undo); the key
// handlers themselves change the text only through setPlatformText, which the guard lets
// through. A change it refuses is undone by the edit as a whole; its reason waits for the
// end of the event that made it (the validator is asked more than once and must not beep).
class TypingGuard final : public QValidator {
public:
    explicit TypingGuard(TVELKCostomEdit* edit) : QValidator(edit), m_edit(edit) {}
    State validate(QString& input, int& /*pos*/) const override {
        if (m_edit->m_settingText || input == m_edit->m_lastText)
            return Acceptable;
        // Outside every event of the edit (a screen reader setting the value, the program's
        // own paste()): the change arrives as text set from outside and is judged there.
        if (m_edit->m_eventDepth == 0)
            return Acceptable;
        const QString why = m_edit->platformEditRefusal(input);
        if (why.isEmpty())
            return Acceptable;
        m_edit->m_pendingRefusal = why;
        return Invalid;
    }

private:
    TVELKCostomEdit* m_edit;
};

namespace {

constexpr QChar BackspaceChar(8);
constexpr QChar EscapeChar(27);

// The field whose queued focus re-take is pending. Another invalid field that loses the focus
// to it does not pull the focus back, so two invalid fields cannot bounce it between them.
QPointer<TVELKCostomEdit> g_retaking;

bool isWindowSwitch(Qt::FocusReason reason) {
    // The focus leaves the window (another window, a message box, a menu) but stays in the
    // field as far as the window is concerned: no leave check, no enter on return.
    return reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason;
}

QString trimControls(const QString& s) {
    qsizetype b = 0, e = s.size();
    while (b < e && s.at(b).unicode() <= 0x20)
        ++b;
    while (e > b && s.at(e - 1).unicode() <= 0x20)
        --e;
    return s.mid(b, e - b);
}

// Brings the pages that hold w to the front (tab widgets, stacked widgets); true when w is
// visible afterwards.
bool reveal(QWidget* w) {
    for (QWidget *child = w, *p = w->parentWidget(); p && !child->isWindow();
         child = p, p = p->parentWidget()) {
        auto* stack = qobject_cast<QStackedWidget*>(p);
        if (!stack)
            continue;
        if (auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget())) {
            const int i = tabs->indexOf(child);
            if (i >= 0 && tabs->isTabVisible(i) && tabs->isTabEnabled(i))
                tabs->setCurrentIndex(i);
        } else {
            stack->setCurrentWidget(child);
        }
    }
    return w->isVisible();
}

const QString kTypeInstead = QStringLiteral("Einfügen geht hier nicht – bitte tippen");
const QString kFieldLocked = QStringLiteral("Dieses Feld kann nicht geändert werden");

// Keys that edit the text outside the character path; a masked field refuses them.
bool isEditingShortcut(QKeyEvent* e) {
    return e->matches(QKeySequence::Paste) || e->matches(QKeySequence::Cut) ||
           e->matches(QKeySequence::Undo) || e->matches(QKeySequence::Redo) ||
           e->matches(QKeySequence::DeleteStartOfWord) || e->matches(QKeySequence::DeleteEndOfWord) ||
           e->matches(QKeySequence::DeleteEndOfLine) || e->matches(QKeySequence::DeleteCompleteLine);
}

// The character a key stands for, null for keys the edit leaves to the platform (caret
// movement, Return, Tab, shortcuts).
QChar typedCharacter(QKeyEvent* e) {
    const Qt::KeyboardModifiers mods = e->modifiers();
    const bool ctrl = mods & Qt::ControlModifier;
    const bool alt = mods & Qt::AltModifier;
    if (e->key() == Qt::Key_Backspace)
        return ctrl || alt ? QChar() : BackspaceChar;
    if (e->key() == Qt::Key_Escape)
        return EscapeChar;
    if (ctrl != alt) // Ctrl+Alt is AltGr on some systems and types characters
        return QChar();
    const QString t = e->text();
    if (t.isEmpty() || t.at(0).unicode() < 0x20 || t.at(0).unicode() == 0x7f)
        return QChar();
    return t.at(0);
}

} // namespace

// ---- TVELKCostomEdit ----

TVELKCostomEdit::TVELKCostomEdit(QWidget* parent) : QLineEdit(parent) {
    m_maske.OnMaskChange = [this](TVELKMaske*) { MaskChanged(); };
    setValidator(new TypingGuard(this));
    // A user edit is reported (textEdited) before its change; a change without either came
    // from outside every handler: QLineEdit::setText, as the accessibility interface calls it.
    // Only an edit made in one of the edit's own events counts as the user's.
    connect(this, &QLineEdit::textEdited, this, [this] { m_userEdited = m_eventDepth > 0; });
    connect(this, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (m_settingText || m_userEdited) {
            m_userEdited = false;
            m_lastText = t;
            return;
        }
        handleOutsideText(t);
    });
}

TVELKCostomEdit::~TVELKCostomEdit() = default;

void TVELKCostomEdit::SetMaske(const TVELKMaske* source) {
    if (source) {
        if (source->MaskKind() != mkNone)
            m_autoTrim = false;
        m_maske.MaskeRecord().Assign(source->record());
        m_maske.SetColor(source->Color());
    } else {
        m_maske.MaskeRecord().Assign(nullptr);
        m_maske.SetColor(TVELKMaske::DefaultColor());
    }
    setAccessibleDescription(describeMaskFormat(m_maske.record()));
}

QString TVELKCostomEdit::Text() const {
    // The placeholder is drawn, never put into the text, so the shown text is the value.
    return m_templateState ? QString() : QLineEdit::text();
}

void TVELKCostomEdit::SetText(const QString& value) {
    if (!hasMaskKind()) {
        const bool changed = value != QLineEdit::text();
        setPlatformText(value);
        if (changed)
            setModified(true);
        return;
    }
    int cs = caretStart();
    int sl = selLength();
    QString result;
    MaskSetText(value, &m_maske.MaskeRecord(), true, result, sl, cs);
    if (result != QLineEdit::text()) {
        setPlatformText(result);
        setModified(true);
    }
    setCursorPosition(cs);
}

double TVELKCostomEdit::AsDatum() const {
    const TMaskeRecord* r = m_maske.record();
    return (r && r->Kind() != mkNone ? *r : DateTemplate()).TextToDate(Text());
}

QDate TVELKCostomEdit::AsDate() const {
    return MaskDateToDate(AsDatum());
}

int TVELKCostomEdit::AsInteger() const {
    return TextToInteger(m_maske.record(), Text());
}

QString TVELKCostomEdit::GetMaskText() const {
    const TMaskeRecord* r = m_maske.record();
    return r ? r->FillFixedChars(Text()) : Text();
}

void TVELKCostomEdit::SetMaskText(const QString& text) {
    const TMaskeRecord* r = m_maske.record();
    SetText(r ? r->FillFixedChars(text) : text);
}

void TVELKCostomEdit::InheritedKeyPress(QChar& /*ch*/) {}

void TVELKCostomEdit::InheritedKeyDown(int& /*key*/, Qt::KeyboardModifiers /*shift*/) {}

bool TVELKCostomEdit::AcceptResult(const QString& /*result*/) {
    return true;
}

QString TVELKCostomEdit::platformEditRefusal(const QString& newText) const {
    if (ownsTyping())
        return kTypeInstead;
    return RecordRules::textRefusal(newText, MaxChars(), false, Windows1252Only());
}

QString TVELKCostomEdit::outsideTextRefusal(const QString& text, QString& result) {
    result = text;
    if (isReadOnly())
        return kFieldLocked;
    if (!ownsTyping())
        return platformEditRefusal(text);
    // Typed into the empty field, character by character; a separator may be left out, as
    // when typing.
    const TMaskeRecord& mask = m_maske.MaskeRecord();
    QString typed;
    int caret = 0;
    for (const QChar c : text) {
        if (RecordRules::isControl(c))
            return RecordRules::textRefusal(c, false);
        bool accepted = false;
        Key_CompatibleZeichen(typed, caret, c, accepted, mask);
        if (!accepted)
            return QStringLiteral("Erwartet wird %1").arg(describeMaskFormat(&mask));
    }
    result = typed;
    return {};
}

void TVELKCostomEdit::refuse(const QString& reason) {
    prompts().beep();
    Q_EMIT inputRefused(reason);
    TInputHint::show(this, reason);
}

void TVELKCostomEdit::flushPendingRefusal() {
    if (m_pendingRefusal.isEmpty())
        return;
    const QString why = m_pendingRefusal;
    m_pendingRefusal.clear();
    refuse(why);
}

void TVELKCostomEdit::handleOutsideText(const QString& text) {
    // The platform text changed already; until it is judged, the field shows what it had.
    // Setting the platform text also dropped the modified flag, so a change typed before and
    // not yet written could be lost: the field counts as modified either way (writing the
    // same text again does no harm).
    const QString before = m_lastText;
    m_pendingRefusal.clear();
    setPlatformText(before);
    setModified(true);
    QString result;
    const QString why = outsideTextRefusal(text, result);
    if (!why.isEmpty()) {
        refuse(why);
        return;
    }
    if (result != before && AcceptResult(result))
        SetTextIfChanged(result);
}

void TVELKCostomEdit::showHint(const QString& text) {
    TInputHint::show(this, text);
}

void TVELKCostomEdit::tellCompletion(const QString& typed, const QString& result) {
    // Dates and times are completed on leaving (a two-digit year, a part typed without
    // its zero); a completed value that the user did not type is told. Numbers
    // only lose blanks and leading zeros.
    const quint8 kind = m_maske.MaskKind();
    if ((kind == mkDate || kind == mkTime || kind == mkTimeStamp) && !result.isEmpty() &&
        trimControls(typed) != result)
        showHint(QStringLiteral("Ergänzt zu %1").arg(result));
}

void TVELKCostomEdit::ShowMaskTemplate(bool on) {
    if (on == m_templateState)
        return;
    if (on && hasMaskKind()) {
        QPalette pal = palette();
        pal.setColor(QPalette::PlaceholderText, m_maske.Color());
        setPalette(pal);
        setPlaceholderText(m_maske.PartialMask());
        m_templateState = true;
    } else {
        setPlaceholderText(QString());
        m_templateState = false;
    }
}

void TVELKCostomEdit::SetTextIfChanged(const QString& text) {
    if (Text() == text)
        return;
    setPlatformText(text);
    ShowMaskTemplate(text.isEmpty());
}

void TVELKCostomEdit::MaskChanged() {
    try {
        SetText(Text());
    } catch (const SurkError&) {
        SetText(QString());
    }
    if (hasMaskKind())
        m_autoTrim = false;
    // The template is only drawn; screen readers get the format as the description.
    setAccessibleDescription(describeMaskFormat(m_maske.record()));
    if (m_templateState && !m_maske.PartialMask().isEmpty()) {
        ShowMaskTemplate(false);
        ShowMaskTemplate(true);
    }
}

void TVELKCostomEdit::setPlatformText(const QString& text) {
    if (text == QLineEdit::text())
        return;
    const bool modified = isModified();
    m_settingText = true;
    QLineEdit::setText(text);
    m_settingText = false;
    setModified(modified);
    if (!text.isEmpty() && m_templateState)
        ShowMaskTemplate(false);
}

int TVELKCostomEdit::caretStart() const {
    return hasSelectedText() ? selectionStart() : cursorPosition();
}

int TVELKCostomEdit::selLength() const {
    return hasSelectedText() ? selectionLength() : 0;
}

void TVELKCostomEdit::applyEngineResult(const QString& result, int cs, int sl) {
    if (result != Text()) {
        SetTextIfChanged(result);
        setModified(true);
    }
    if (sl > 0)
        setSelection(cs, sl);
    else
        setCursorPosition(cs);
}

bool TVELKCostomEdit::event(QEvent* e) {
    // With a key preview the handler gets Tab before the focus chain does.
    if (e->type() == QEvent::KeyPress && OnKeyPreview) {
        auto* k = static_cast<QKeyEvent*>(e);
        if ((k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) &&
            !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            keyPressEvent(k);
            return true;
        }
    }
    // Whatever event made a change the validator refused (a key, a drop, the context menu's
    // paste, an input method), the refusal is told once when it has been handled.
    if (m_eventDepth == 0)
        m_pendingRefusal.clear();
    ++m_eventDepth;
    bool handled = false;
    try {
        handled = QLineEdit::event(e);
    } catch (...) {
        --m_eventDepth;
        throw;
    }
    --m_eventDepth;
    flushPendingRefusal();
    return handled;
}

void TVELKCostomEdit::keyPressEvent(QKeyEvent* e) {
    int key = e->key();
    const Qt::KeyboardModifiers mods = e->modifiers();
    if (OnKeyPreview) {
        const bool tab = key == Qt::Key_Tab || key == Qt::Key_Backtab;
        OnKeyPreview(this, key, mods);
        if (tab || key == 0) {
            e->accept();
            return;
        }
    }

    InheritedKeyDown(key, mods);
    if (key == 0) {
        e->accept();
        return;
    }

    if (ownsTyping()) {
        int vk = 0;
        if (key == Qt::Key_Insert)
            vk = MaskKeyInsert;
        else if (key == Qt::Key_Delete)
            vk = MaskKeyDelete;
        if (vk != 0) {
            const QString text = Text();
            int cs = caretStart();
            int sl = selLength();
            QString result, why;
            MaskKeyDown(text, &m_maske.MaskeRecord(), cs, result, vk, sl, &why);
            if (vk == 0) {
                applyEngineResult(result, cs, sl);
                if (!why.isEmpty())
                    refuse(why);
                e->accept();
                return;
            }
        }
        if (isEditingShortcut(e)) {
            refuse(e->matches(QKeySequence::Paste) ? kTypeInstead
                                                   : QStringLiteral("Hier nur tippen, Entf und Rücktaste"));
            e->accept();
            return;
        }
    }

    const QChar ch = typedCharacter(e);
    if (ch.isNull()) {
        QLineEdit::keyPressEvent(e);
        return;
    }
    // Escape reaches the mask engine never: the bound edit reverts, any other edit passes it
    // on to the dialog.
    if (ch == EscapeChar || !ownsTyping()) {
        QChar c = ch;
        InheritedKeyPress(c);
        if (c.isNull())
            e->accept();
        else
            QLineEdit::keyPressEvent(e);
        return;
    }
    handleCharacter(ch);
    e->accept();
}

void TVELKCostomEdit::handleCharacter(QChar ch) {
    // A composed text may hold control characters; no mask lets them in.
    if (ch != BackspaceChar && RecordRules::isControl(ch)) {
        refuse(RecordRules::textRefusal(ch, false));
        return;
    }
    InheritedKeyPress(ch);
    if (ch.isNull())
        return;
    const QString text = Text();
    int cs = caretStart();
    int sl = selLength();
    QString result, why;
    MaskKeyPress(text, &m_maske.MaskeRecord(), cs, result, ch, sl, &why);
    if (!why.isEmpty()) {
        refuse(why);
        return;
    }
    if (result != text && !AcceptResult(result))
        return;
    applyEngineResult(result, cs, sl);
}

void TVELKCostomEdit::inputMethodEvent(QInputMethodEvent* e) {
    const QString commit = e->commitString();
    if (ownsTyping()) {
        // Composed characters take the same road as typed ones; the preedit text is not shown.
        // A line break or another control character refuses the composed text whole.
        if (const QString why = RecordRules::textRefusal(commit, 0, false); !why.isEmpty()) {
            refuse(why);
            e->accept();
            return;
        }
        for (QChar c : commit)
            handleCharacter(c);
        e->accept();
        return;
    }
    for (QChar c : commit) {
        QChar checked = c;
        InheritedKeyPress(checked);
        if (checked.isNull()) {
            e->accept();
            return;
        }
    }
    QLineEdit::inputMethodEvent(e);
}

void TVELKCostomEdit::focusInEvent(QFocusEvent* e) {
    QLineEdit::focusInEvent(e);
    if (m_retaking) {
        m_inside = true;
        return;
    }
    if (m_inside && isWindowSwitch(e->reason()))
        return;
    m_inside = true;
    doEnter();
}

void TVELKCostomEdit::focusOutEvent(QFocusEvent* e) {
    QLineEdit::focusOutEvent(e);
    if (isWindowSwitch(e->reason()) || !m_inside)
        return;
    m_inside = false;
    doLeave();
}

void TVELKCostomEdit::hideEvent(QHideEvent* e) {
    QLineEdit::hideEvent(e);
    // A closing window ends the visit without a leave check; a page switch does not.
    if (m_inside && !window()->isVisible()) {
        m_inside = false;
        ShowMaskTemplate(false);
    }
}

void TVELKCostomEdit::doEnter() {
    emit entered();
    ShowMaskTemplate(QLineEdit::text().isEmpty());
}

void TVELKCostomEdit::doLeave() {
    const QString text = Text();
    QString result;
    const bool accepted = judgeText(text, result, true);
    setPlatformText(result);
    if (result != text)
        setModified(true);
    ShowMaskTemplate(false);
    if (!accepted) {
        retakeFocus();
        return;
    }
    tellCompletion(text, result);
    baseLeave();
}

bool TVELKCostomEdit::judgeText(const QString& text, QString& result, bool signal) {
    result = text;
    if (!hasMaskKind()) {
        m_valid = true;
        return true;
    }
    m_autoTrim = false;
    QString why;
    const bool valid = MaskTextAccepted(text, &m_maske.MaskeRecord(), result, &why);
    m_valid = valid;
    if (valid)
        return true;
    m_refusedText = text;
    if (signal)
        refuse(why);
    bool fehler = false;
    QString str = result;
    if (OnAfterErrorEvent)
        OnAfterErrorEvent(this, fehler, str);
    if (!fehler)
        return false;
    result = str;
    return true;
}

bool TVELKCostomEdit::acceptsText(const QString& text) const {
    if (!hasMaskKind())
        return true;
    QString result;
    return MaskTextAccepted(text, m_maske.record(), result);
}

bool TVELKCostomEdit::judgedByCommands() const {
    return m_inside || (isEnabled() && !isReadOnly());
}

bool TVELKCostomEdit::commitInput() {
    if (!judgedByCommands())
        return true;
    const QString text = Text();
    // Refused by its own leave just now (a click that took the focus away): signalled already.
    const bool signalled = !m_inside && !m_valid && text == m_refusedText && !acceptsText(text);
    QString result;
    if (!judgeText(text, result, !signalled))
        return false;
    if (m_inside) {
        if (result != text) {
            setPlatformText(result);
            setModified(true);
            tellCompletion(text, result);
        }
        baseLeave();
        return true;
    }
    const bool trims = m_autoTrim && trimControls(result) != result;
    if (result == QLineEdit::text() && !trims)
        return true;
    if (result != QLineEdit::text()) {
        setPlatformText(result);
        setModified(true);
    }
    baseLeave();
    return true;
}

bool TVELKCostomEdit::commitInputs(const QList<TVELKCostomEdit*>& fields) {
    QList<TVELKCostomEdit*> ordered;
    for (TVELKCostomEdit* f : fields)
        if (f && f->m_inside)
            ordered << f;
    for (TVELKCostomEdit* f : fields)
        if (f && !f->m_inside)
            ordered << f;
    // First a refusal anywhere, before the leave reaction of any field has run.
    for (TVELKCostomEdit* f : std::as_const(ordered)) {
        if (f->judgedByCommands() && !f->acceptsText(f->Text()) && !f->commitInput()) {
            f->takeFocusForCorrection();
            return false;
        }
    }
    for (TVELKCostomEdit* f : std::as_const(ordered)) {
        if (!f->commitInput()) {
            f->takeFocusForCorrection();
            return false;
        }
    }
    return true;
}

bool TVELKCostomEdit::commitInputs(const QWidget* root) {
    return root ? commitInputs(root->findChildren<TVELKCostomEdit*>()) : true;
}

void TVELKCostomEdit::takeFocusForCorrection() {
    if (hasFocus())
        return;
    const bool possible = isEnabled() && !isHidden() && window()->isVisible();
    if (!possible || !reveal(this))
        return;
    // Any re-take still pending gives way, and the field that loses the focus now does not
    // pull it back.
    g_retaking = this;
    m_retaking = true;
    setFocus(Qt::OtherFocusReason);
    m_retaking = false;
    g_retaking = nullptr;
}

void TVELKCostomEdit::baseLeave() {
    if (m_autoTrim) {
        const QString trimmed = trimControls(QLineEdit::text());
        if (trimmed != QLineEdit::text()) {
            setPlatformText(trimmed);
            setModified(true);
        }
    }
    try {
        InheritedLeave();
    } catch (...) {
        // The text could not be stored: the user stays in the field and sees why.
        retakeFocus();
        throw;
    }
    emit exited();
}

void TVELKCostomEdit::retakeFocus() {
    if (g_retaking && g_retaking != this)
        return;
    g_retaking = this;
    QTimer::singleShot(0, this, [this] {
        // A command's check may have brought the focus to a field already.
        if (g_retaking != this)
            return;
        const bool possible = isEnabled() && !isHidden() && window()->isVisible();
        if (possible && !hasFocus() && reveal(this)) {
            m_retaking = true;
            setFocus(Qt::OtherFocusReason);
            m_retaking = false;
        }
        g_retaking = nullptr;
    });
}

// ---- TVELKCostomDBEdit ----

TVELKCostomDBEdit::TVELKCostomDBEdit(QWidget* parent) : TVELKCostomEdit(parent) {}

TVELKCostomDBEdit::~TVELKCostomDBEdit() = default;

void TVELKCostomDBEdit::setValue(const QString& text) {
    m_value = text;
    // As given: a stored value the mask would not take stays visible for the record's gate to
    // name. The width is judged by refusing what does not fit, never by cutting it (maxLength).
    setPlatformText(text);
    setModified(false);
    ShowMaskTemplate(text.isEmpty() && isEntered() && hasFocus());
}

void TVELKCostomDBEdit::reset() {
    setValue(m_value);
}

QString TVELKCostomDBEdit::changeRefusal() const {
    return isEnabled() ? QString() : kFieldLocked;
}

void TVELKCostomDBEdit::InheritedKeyPress(QChar& ch) {
    if (ch == EscapeChar) {
        reset();
        selectAll();
        ch = QChar();
        return;
    }
    if (isReadOnly())
        return;
    if (ch != BackspaceChar && !cp1252::canEncode(ch)) {
        refuse(RecordRules::textRefusal(ch, false));
        ch = QChar();
        return;
    }
    if (const QString why = changeRefusal(); !why.isEmpty()) {
        refuse(why);
        ch = QChar();
        return;
    }
    if (!hasMaskKind() && ch != BackspaceChar) {
        const int width = MaxChars();
        const int selected = hasSelectedText() ? selectionLength() : 0;
        if (width > 0 && QLineEdit::text().size() - selected + 1 > width) {
            refuse(QStringLiteral("Höchstens %1 Zeichen").arg(width));
            ch = QChar();
        }
    }
}

void TVELKCostomDBEdit::InheritedKeyDown(int& key, Qt::KeyboardModifiers shift) {
    if (isReadOnly())
        return;
    const bool deleting = key == Qt::Key_Delete;
    const bool pasting = key == Qt::Key_Insert && (shift & Qt::ShiftModifier);
    bool shortcut = false;
    if (!hasMaskKind()) {
        QKeyEvent probe(QEvent::KeyPress, key, shift);
        shortcut = isEditingShortcut(&probe);
    }
    // What is pasted is judged by the validator; the field must take a change first.
    if (deleting || pasting || shortcut) {
        if (const QString why = changeRefusal(); !why.isEmpty()) {
            refuse(why);
            key = 0;
        }
    }
}

bool TVELKCostomDBEdit::AcceptResult(const QString& result) {
    // Control characters are judged before; the mask lets no other character through.
    const QString why = RecordRules::textRefusal(result, MaxChars(), false);
    if (!why.isEmpty()) {
        refuse(why);
        return false;
    }
    return true;
}

QString TVELKCostomDBEdit::outsideTextRefusal(const QString& text, QString& result) {
    // A field that cannot be changed now takes no text from outside either, whatever it is.
    if (const QString why = changeRefusal(); !why.isEmpty())
        return why;
    return TVELKCostomEdit::outsideTextRefusal(text, result);
}

// ---- TVELKEdit, TVELKDBEdit ----

TVELKEdit::TVELKEdit(QWidget* parent) : TVELKCostomEdit(parent) {}

void TVELKEdit::SetDate(const QDate& date) {
    SetDatum(DateToMaskDate(date));
}

void TVELKEdit::SetDatum(double value) {
    const TMaskeRecord* r = Maske().record();
    SetText((r && r->Kind() != mkNone ? *r : DateTemplate()).DateToText(value));
}

TVELKDBEdit::TVELKDBEdit(QWidget* parent) : TVELKCostomDBEdit(parent) {}
