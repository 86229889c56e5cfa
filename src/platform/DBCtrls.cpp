/*
 * Binds widgets to one field of a dataset each, through a TFieldDataLink that finds the field by
 * name and passes the dataset's changes on as callbacks. Text controls (edit, date edit, memo,
 * editable combo box) go through TFieldTextBinding. Typing marks the link modified after putting
 * the dataset into edit state, and Enter or leaving the control commits the text through
 * UpdateRecord, UpdateData and OnUpdateData. Check box, combo box choices, lookup combo box, radio
 * group and image write the field at once through writeField. The navigator runs dataset commands
 * from drawn tool buttons and re-reads which of them apply after each click.
 */
#include "platform/DBCtrls.h"

#include "platform/DateTyping.h"
#include "platform/Dialogs.h"
#include "platform/Forms.h"
#include "platform/Jpeg.h"

#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScopedValueRollback>
#include <QTimer>

namespace {

// Only string fields have a Size that limits typing; TDBEdit::showText uses this to set the
// maximum length.
bool isTextField(const TField* f) { return f->DataType() == ftWideString || f->DataType() == ftString; }

// Puts the dataset into edit state and writes the field at once. Answers
// false, showing the field's value again, when the control may not change it;
// a refused value shows the field's value again and travels on.
bool writeField(TFieldDataLink& link, const std::function<void(TField*)>& write)
{
    try {
        // A link without a field, or one whose Edit refuses, answers false after Reset shows the
        // field's value again in place of whatever the control shows now.
        if (!link.Field() || !link.Edit()) {
            link.Reset();
            return false;
        }
        write(link.Field());
    } catch (...) {
        link.Reset();
        throw;
    }
    return true;
}

}  // namespace

// ---------------------------------------------------------------- field data link

void TFieldDataLink::SetFieldName(const QString& name)
{
    // Setting the same name again looks nothing up; a new name finds the field again and refreshes
    // the control through dataChanged.
    if (name == fieldName_)
        return;
    fieldName_ = name;
    updateField();
}

void TFieldDataLink::SetReadOnly(bool readOnly)
{
    // The read-only flag is part of CanModify, so editing_ is computed again and the control is
    // told to update its read-only state.
    readOnly_ = readOnly;
    EditingChanged();
}

bool TFieldDataLink::CanModify() const
{
    // Every condition must hold; a field whose kind is not fkData is never changed through a
    // control.
    return !readOnly_ && field_ && field_->FieldKind() == fkData && !field_->ReadOnly() &&
           field_->DataSet()->CanModify();
}

bool TFieldDataLink::Edit()
{
    // It refuses before TDataLink::Edit is reached, so a link that may not modify never asks for
    // edit state.
    if (!CanModify())
        return false;
    return TDataLink::Edit();
}

// Whatever was typed is dropped: modified_ is cleared and OnDataChange shows the field's value
// again.
void TFieldDataLink::Reset() { dataChanged(); }

void TFieldDataLink::UpdateRecord() { UpdateData(); }

void TFieldDataLink::updateField()
{
    // The field is looked up only while the link is active; an empty or unknown name leaves field_
    // null, and the controls then show empty text.
    TDataSet* ds = Active() ? DataSet() : nullptr;
    field_ = ds && !fieldName_.isEmpty() ? ds->FindField(fieldName_) : nullptr;
    dataChanged();
}

void TFieldDataLink::dataChanged()
{
    // Cleared before the handler runs, so a record move or a change of the field discards pending
    // typing rather than writing it later.
    modified_ = false;
    if (OnDataChange)
        OnDataChange();
}

void TFieldDataLink::ActiveChanged()
{
    updateField();
    editing_ = Editing() && CanModify();
    if (OnActiveChange)
        OnActiveChange();
}

// A re-read dataset may have other fields.
void TFieldDataLink::DataSetChanged() { updateField(); }

void TFieldDataLink::DataSetScrolled(int) { dataChanged(); }

// A null field stands for the whole record; a change to another field leaves the control and its
// pending typing alone.
void TFieldDataLink::RecordChanged(TField* field)
{
    if (!field || field == field_)
        dataChanged();
}

void TFieldDataLink::EditingChanged()
{
    editing_ = Editing() && CanModify();
    if (OnEditingChange)
        OnEditingChange();
}

void TFieldDataLink::UpdateData()
{
    // It writes only when something was typed since the last show. If OnUpdateData throws, the
    // clearing below is skipped, so the typed text stays pending and a later commit writes it
    // again.
    if (!modified_)
        return;
    if (field_ && OnUpdateData)
        OnUpdateData();
    modified_ = false;
}

// ---------------------------------------------------------------- text binding

TFieldTextBinding::TFieldTextBinding(TFieldDataLink& link, QWidget* control, std::function<QString()> text,
                                     std::function<void(const QString&)> setText, std::function<void(bool)> setReadOnly)
    : link_(link), control_(control), text_(std::move(text)), setText_(std::move(setText)),
      setReadOnly_(std::move(setReadOnly))
{
    // While the binding itself asks for edit state, the reload that brings is ignored, so the
    // character just typed stays in the control.
    link_.OnDataChange = [this] {
        if (!ownEdit_)
            Show();
    };
    link_.OnEditingChange = [this] { updateReadOnly(); };
    link_.OnActiveChange = [this] { updateReadOnly(); };
    // Called by UpdateData only when a field exists, so Field() is not null here.
    link_.OnUpdateData = [this] { link_.Field()->SetText(text_()); };
}

void TFieldTextBinding::Show()
{
    const TField* f = link_.Field();
    QString text;
    // A focused control on a modifiable field shows the editable Text; otherwise DisplayText, so
    // leaving or gaining focus can switch the form shown.
    if (f)
        text = control_->hasFocus() && link_.CanModify() ? f->Text() : f->DisplayText();
    setText_(text);
    updateReadOnly();
}

// Typing needs a field that can change and a dataset that is editing or may
// be put into edit state by the control.
void TFieldTextBinding::updateReadOnly()
{
    const TDataSource* source = link_.DataSource();
    // For example, a modifiable field on a browsing dataset whose source has AutoEdit off stays
    // read-only until the dataset is put into edit state by other means.
    setReadOnly_(!link_.CanModify() || !(link_.Editing() || (source && source->AutoEdit())));
}

// The dataset goes into edit state after the change is in the control, so
// the reload that entering edit state brings must not undo it.
void TFieldTextBinding::UserEdited()
{
    // With the dataset already editing, only the modified flag is set.
    if (!link_.Editing()) {
        bool editing = false;
        try {
            // ownEdit_ is true only for the duration of Edit, and the rollback restores it even
            // when Edit throws.
            QScopedValueRollback<bool> own(ownEdit_, true);
            editing = link_.Edit();
        } catch (...) {
            link_.Reset();
            throw;
        }
        // When Edit is refused, Reset puts the field's value back, discarding the change the user
        // just made.
        if (!editing) {
            link_.Reset();
            return;
        }
    }
    link_.SetModified();
}

bool TFieldTextBinding::Commit()
{
    try {
        // Only std::exception is caught here. The focus is returned through a zero-delay timer so
        // it comes after the focus change that led here; the typed text stays pending because
        // UpdateData did not finish.
        link_.UpdateRecord();
        return true;
    } catch (const std::exception& e) {
        Application->HandleException(e);
        QTimer::singleShot(0, control_, [c = control_] { c->setFocus(Qt::OtherFocusReason); });
        return false;
    }
}

bool TFieldTextBinding::KeyPress(const QKeyEvent* event, bool enterCommits)
{
    // Escape is taken only while something is typed; otherwise it goes on to the widget and
    // beyond.
    if (event->key() == Qt::Key_Escape && link_.Modified()) {
        link_.Reset();
        return true;
    }
    // The key is eaten only when Enter commits and the commit fails; a successful commit lets
    // Enter go on to the widget.
    return enterCommits && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !Commit();
}

void TFieldTextBinding::FocusIn()
{
    // Showing on focus switches from display text to edit text, unless typing is pending.
    if (!link_.Modified())
        Show();
}

// A message box or a menu over the control is no leaving.
void TFieldTextBinding::FocusOut(const QFocusEvent* event)
{
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason)
        return;
    // A failed commit keeps the typed text and the control gets the focus back; after a successful
    // one the display text replaces the edit text.
    if (Commit() && !link_.Modified())
        Show();
}

// ---------------------------------------------------------------- edit

TDBEdit::TDBEdit(QWidget* parent, const QString& name)
    : QLineEdit(parent), binding_(
                             link_, this, [this] { return text(); }, [this](const QString& t) { showText(t); },
                             [this](bool readOnly) { setReadOnly(readOnly); })
{
    setObjectName(name);
    // textEdited fires only for the user's typing, not for setText, so showing the field does not
    // count as an edit.
    connect(this, &QLineEdit::textEdited, this, [this] { Application->Guard([this] { binding_.UserEdited(); }); });
    binding_.Show();
}

void TDBEdit::showText(const QString& text)
{
    const TField* f = Field();
    // A string field of size 20 limits typing to 20 characters; other fields get 32767,
    // QLineEdit's default.
    setMaxLength(f && isTextField(f) && f->Size() > 0 ? f->Size() : 32767);
    // Equal text is not set again, so the cursor and selection stay where they are.
    if (text != QLineEdit::text())
        setText(text);
}

void TDBEdit::keyPressEvent(QKeyEvent* event)
{
    if (!binding_.KeyPress(event, true))
        QLineEdit::keyPressEvent(event);
}

void TDBEdit::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    binding_.FocusIn();
}

void TDBEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    binding_.FocusOut(event);
}

// ---------------------------------------------------------------- date edit

void TDBDateEdit::keyPressEvent(QKeyEvent* event)
{
    // Keys the date typing takes go no further; all others reach the binding and the line edit.
    if (!TypeDateKeyInto(this, event))
        TDBEdit::keyPressEvent(event);
}

void TDBDateEdit::mouseReleaseEvent(QMouseEvent* event)
{
    TDBEdit::mouseReleaseEvent(event);
    // A plain left click without a selection selects the date part under the cursor.
    if (event->button() == Qt::LeftButton && !hasSelectedText())
        SelectDatePartIn(this, cursorPosition());
}

void TDBDateEdit::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The base class is not called, so a double click selects the date part under the pointer
    // rather than a word.
    SelectDatePartIn(this, cursorPositionAt(event->position().toPoint()));
}

// ---------------------------------------------------------------- memo

TDBMemo::TDBMemo(QWidget* parent, const QString& name)
    : QPlainTextEdit(parent),
      binding_(
          link_, this, [this] { return toPlainText().replace(u'\n', QStringLiteral("\r\n")); },
          [this](const QString& t) { showText(t); }, [this](bool readOnly) { setReadOnly(readOnly); })
{
    setObjectName(name);
    // Tab moves the focus on instead of inserting a tab character.
    setTabChangesFocus(true);
    // textChanged also fires for setPlainText, so changes made by showText are kept out through
    // loading_.
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (!loading_)
            Application->Guard([this] { binding_.UserEdited(); });
    });
    binding_.Show();
}

void TDBMemo::showText(const QString& text)
{
    QString plain = text;
    // The field keeps line breaks as CR LF and the control as LF: "a\r\nb" is shown as "a\nb", and
    // the compare after converting avoids reloading unchanged text.
    plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (plain == toPlainText())
        return;
    QScopedValueRollback<bool> loading(loading_, true);
    setPlainText(plain);
}

void TDBMemo::keyPressEvent(QKeyEvent* event)
{
    // Enter is never a commit here, so it keeps inserting line breaks; the text is written on
    // leaving.
    if (!binding_.KeyPress(event, false))
        QPlainTextEdit::keyPressEvent(event);
}

void TDBMemo::focusInEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusInEvent(event);
    binding_.FocusIn();
}

void TDBMemo::focusOutEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusOutEvent(event);
    binding_.FocusOut(event);
}

// ---------------------------------------------------------------- check box

TDBCheckBox::TDBCheckBox(QWidget* parent, const QString& name, const QString& caption) : QCheckBox(caption, parent)
{
    setObjectName(name);
    // The box follows the field on every change of data, including the change that its own click
    // writes.
    link_.OnDataChange = [this] { setChecked(fieldChecked()); };
}

void TDBCheckBox::SetValueChecked(const QString& value)
{
    valueChecked_ = value;
    setChecked(fieldChecked());
}

void TDBCheckBox::SetValueUnchecked(const QString& value)
{
    valueUnchecked_ = value;
    setChecked(fieldChecked());
}

bool TDBCheckBox::fieldChecked() const
{
    const TField* f = Field();
    // No field or a null value shows unchecked; a boolean field shows its own value.
    if (!f || f->IsNull())
        return false;
    if (f->DataType() == ftBoolean)
        return f->AsBoolean();
    const QString text = f->Text();
    // Other fields are checked when their text matches any ';'-separated entry, trimmed and
    // ignoring case: with "Ja; J" a field reading "j" is checked.
    const QStringList values = valueChecked_.split(u';');
    return std::any_of(values.begin(), values.end(),
                       [&](const QString& v) { return text.compare(v.trimmed(), Qt::CaseInsensitive) == 0; });
}

// The state shown follows the field, so a click that cannot change it changes nothing.
void TDBCheckBox::nextCheckState()
{
    Application->Guard([this] {
        const bool checked = !isChecked();
        // Only the first entry is written: with an unchecked value "Nein;N", unchecking writes
        // "Nein".
        writeField(link_, [&](TField* f) {
            if (f->DataType() == ftBoolean)
                f->SetAsBoolean(checked);
            else
                f->SetText((checked ? valueChecked_ : valueUnchecked_).section(u';', 0, 0).trimmed());
        });
    });
}

// ---------------------------------------------------------------- combo box

TDBComboBox::TDBComboBox(QWidget* parent, const QString& name)
    : QComboBox(parent), binding_(
                             link_, this, [this] { return currentText(); }, [this](const QString& t) { showText(t); },
                             [this](bool readOnly) {
                                 // A drop-down list has no line edit, so it has no read-only state
                                 // to set.
                                 if (lineEdit())
                                     lineEdit()->setReadOnly(readOnly);
                             })
{
    setObjectName(name);
    // activated fires only when the user picks an item, not when showText selects one.
    connect(this, &QComboBox::activated, this, [this](int index) { Application->Guard([&] { chosen(index); }); });
    SetStyle(csDropDown);
}

void TDBComboBox::SetStyle(TComboBoxStyle style)
{
    // Returns early only when nothing would change: the same style and, for csDropDown, a line
    // edit already there.
    if (style == Style() && (style == csDropDownList || lineEdit()))
        return;
    setEditable(style == csDropDown);
    // The line edit that setEditable made gets its textEdited connected to the binding.
    if (lineEdit())
        connect(lineEdit(), &QLineEdit::textEdited, this,
                [this] { Application->Guard([this] { binding_.UserEdited(); }); });
    binding_.Show();
}

QStringList TDBComboBox::Items() const
{
    QStringList items;
    for (int i = 0; i < count(); ++i)
        items << itemText(i);
    return items;
}

void TDBComboBox::SetItems(const QStringList& items)
{
    // After the list is replaced, the item matching the field is shown again.
    clear();
    addItems(items);
    binding_.Show();
}

void TDBComboBox::showText(const QString& text)
{
    // A fixed-string search ignores case; a text found in no item gives index -1, so nothing is
    // shown.
    if (isEditable())
        setEditText(text);
    else
        setCurrentIndex(findText(text, Qt::MatchFixedString));
}

// Choosing what is shown already changes nothing.
void TDBComboBox::chosen(int index)
{
    const QString text = itemText(index);
    if (Field() && Field()->Text() == text)
        return;
    writeField(link_, [&](TField* f) { f->SetText(text); });
}

void TDBComboBox::keyPressEvent(QKeyEvent* event)
{
    if (!binding_.KeyPress(event, true))
        QComboBox::keyPressEvent(event);
}

void TDBComboBox::focusInEvent(QFocusEvent* event)
{
    QComboBox::focusInEvent(event);
    binding_.FocusIn();
}

void TDBComboBox::focusOutEvent(QFocusEvent* event)
{
    QComboBox::focusOutEvent(event);
    binding_.FocusOut(event);
}

// ---------------------------------------------------------------- lookup combo box

TDBLookupComboBox::TDBLookupComboBox(QWidget* parent, const QString& name) : QComboBox(parent)
{
    setObjectName(name);
    link_.OnDataChange = [this] { showKey(); };
    connect(this, &QComboBox::activated, this, [this](int index) { Application->Guard([&] { chosen(index); }); });
}

void TDBLookupComboBox::SetKeyField(const QString& name)
{
    keyField_ = name;
    readList();
}

void TDBLookupComboBox::SetListField(const QString& name)
{
    listField_ = name;
    readList();
}

// Only a browsing list can be read row by row; while it edits a row the
// list stays as it was until the edit ends.
void TDBLookupComboBox::readList()
{
    TDataSet* ds = listLink_.Active() ? listLink_.DataSet() : nullptr;
    if (ds && ds->State() != dsBrowse)
        return;
    clear();
    // Keys go into the item data; the shown text comes from the first name in listField_, before
    // any ';'.
    TField* key = ds ? ds->FindField(keyField_) : nullptr;
    TField* shown = ds ? ds->FindField(listField_.section(u';', 0, 0)) : nullptr;
    if (key && shown)
        for (int recNo = 1; recNo <= ds->RecordCount(); ++recNo) {
            TRecordView row(ds, recNo);
            addItem(shown->DisplayText(), key->AsVariant());
        }
    // After the list is read again, the item for the field's key is chosen anew.
    showKey();
}

void TDBLookupComboBox::showKey()
{
    const TField* f = Field();
    const QVariant value = f ? f->AsVariant() : QVariant();
    int index = -1;
    // The first item whose data equals the field's value is chosen; no field, or no match, shows
    // no item.
    for (int i = 0; value.isValid() && i < count() && index < 0; ++i)
        if (itemData(i) == value)
            index = i;
    setCurrentIndex(index);
}

QVariant TDBLookupComboBox::KeyValue() const { return currentIndex() >= 0 ? itemData(currentIndex()) : QVariant(); }

void TDBLookupComboBox::chosen(int index)
{
    const QVariant key = itemData(index);
    // Choosing the key the field already holds writes nothing.
    if (Field() && Field()->AsVariant() == key)
        return;
    writeField(link_, [&](TField* f) { f->SetAsVariant(key); });
}

// ---------------------------------------------------------------- text

TDBText::TDBText(QWidget* parent, const QString& name) : QLabel(parent)
{
    setObjectName(name);
    // Field text is shown literally, never read as rich text.
    setTextFormat(Qt::PlainText);
    link_.OnDataChange = [this] {
        const TField* f = Field();
        setText(f ? f->DisplayText() : QString());
    };
}

// ---------------------------------------------------------------- image

TDBImage::TDBImage(QWidget* parent, const QString& name) : TImage(parent, name)
{
    link_.OnDataChange = [this] {
        const TField* f = Field();
        // No field or a null value shows an empty picture.
        SetPicture(f && !f->IsNull() ? PictureFromBlob(f->AsBytes()) : QImage());
    };
}

void TDBImage::editField(const std::function<void(TField*)>& write)
{
    // Here a refusal is raised as EDatabaseError with the field's name, so callers of LoadPicture
    // and ClearPicture learn that nothing was written.
    if (!writeField(link_, write))
        throw EDatabaseError(QStringLiteral("Das Feld '%1' kann nicht geändert werden.").arg(DataField()));
}

void TDBImage::LoadPicture(const QImage& picture)
{
    const QByteArray blob = PictureToBlob(picture);
    editField([&](TField* f) { f->SetAsBytes(blob); });
}

void TDBImage::ClearPicture()
{
    editField([](TField* f) { f->Clear(); });
}

void TDBImage::CopyToClipboard() const
{
    if (!Empty())
        QApplication::clipboard()->setImage(Picture());
}

void TDBImage::CutToClipboard()
{
    // An empty picture copies nothing, yet the field is still cleared; a field that cannot change
    // throws after the copy.
    CopyToClipboard();
    ClearPicture();
}

void TDBImage::PasteFromClipboard()
{
    const QClipboard* clipboard = QApplication::clipboard();
    const QMimeData* data = clipboard->mimeData();
    // Clipboard content that is not an image is ignored.
    if (data && data->hasImage())
        LoadPicture(clipboard->image());
}

// ---------------------------------------------------------------- radio group

TDBRadioGroup::TDBRadioGroup(QWidget* parent, const QString& name, const QString& caption)
    : TRadioGroup(parent, name, caption)
{
    link_.OnDataChange = [this] { showValue(); };
    // The id of the clicked button is taken as the index of the item.
    connect(findChild<QButtonGroup*>(), &QButtonGroup::idClicked, this,
            [this](int index) { Application->Guard([&] { chosen(index); }); });
}

void TDBRadioGroup::SetValues(const QStringList& values)
{
    values_ = values;
    showValue();
}

void TDBRadioGroup::SetItems(const QStringList& items)
{
    TRadioGroup::SetItems(items);
    showValue();
}

QString TDBRadioGroup::valueOf(int index) const
{
    // Missing values fall back to the item's caption: with values {"M"} and items {"Mann",
    // "Frau"}, index 1 gives "Frau".
    return index < values_.size() ? values_[index] : Items().value(index);
}

// Showing the field is no choice of the user's: OnClick stays quiet.
void TDBRadioGroup::showValue()
{
    const TField* f = Field();
    int index = -1;
    if (f && !f->IsNull())
        for (int i = 0; i < Items().size() && index < 0; ++i)
            if (valueOf(i).compare(f->Text(), Qt::CaseInsensitive) == 0)
                index = i;
    auto onClick = std::exchange(OnClick, nullptr);
    SetItemIndex(index);
    OnClick = std::move(onClick);
}

void TDBRadioGroup::chosen(int index)
{
    const QString value = valueOf(index);
    // Compared ignoring case, as showValue does, so choosing the shown item writes nothing.
    if (Field() && Field()->Text().compare(value, Qt::CaseInsensitive) == 0)
        return;
    writeField(link_, [&](TField* f) { f->SetText(value); });
}

// ---------------------------------------------------------------- navigator

namespace {

// Indexed by the button's number, so the order must follow TNavigateBtn.
const char* const kButtonNames[NavigateBtnCount] = {"nbFirst",  "nbPrior", "nbNext", "nbLast",   "nbInsert",
                                                    "nbDelete", "nbEdit",  "nbPost", "nbCancel", "nbRefresh"};

QString defaultHint(TNavigateBtn button)
{
    switch (button) {
    case nbFirst: return QStringLiteral("Erster Datensatz");
    case nbPrior: return QStringLiteral("Vorheriger Datensatz");
    case nbNext: return QStringLiteral("Nächster Datensatz");
    case nbLast: return QStringLiteral("Letzter Datensatz");
    case nbInsert: return QStringLiteral("Datensatz einfügen");
    case nbDelete: return QStringLiteral("Datensatz löschen");
    case nbEdit: return QStringLiteral("Datensatz bearbeiten");
    case nbPost: return QStringLiteral("Bearbeitung bestätigen");
    case nbCancel: return QStringLiteral("Bearbeitung abbrechen");
    case nbRefresh: return QStringLiteral("Daten aktualisieren");
    }
    // Reached only for a value outside the enumeration.
    return {};
}

// The button's picture, drawn so it needs no image files.
QIcon glyph(TNavigateBtn button)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    // The tip sits at tipX and a 10-pixel base at baseX; triangle(4, 11) has its tip at (4, 8) and
    // its base from (11, 3) to (11, 13), so it points left.
    const auto triangle = [&](int tipX, int baseX, int tipY = 8) {
        p.drawPolygon(QPolygon({QPoint(tipX, tipY), QPoint(baseX, tipY - 5), QPoint(baseX, tipY + 5)}));
    };
    QPen line(Qt::black, 2);
    switch (button) {
    case nbFirst:
        p.drawRect(3, 3, 2, 10);
        triangle(6, 12);
        break;
    case nbPrior: triangle(4, 11); break;
    case nbNext: triangle(12, 5); break;
    case nbLast:
        triangle(10, 4);
        p.drawRect(11, 3, 2, 10);
        break;
    case nbInsert:
        p.drawRect(3, 7, 10, 2);
        p.drawRect(7, 3, 2, 10);
        break;
    case nbDelete: p.drawRect(3, 7, 10, 2); break;
    case nbEdit: p.drawPolygon(QPolygon({QPoint(8, 3), QPoint(3, 12), QPoint(13, 12)})); break;
    case nbPost:
        p.setPen(line);
        p.drawPolyline(QPolygon({QPoint(3, 8), QPoint(6, 12), QPoint(13, 4)}));
        break;
    case nbCancel:
        p.setPen(line);
        p.drawLine(4, 4, 12, 12);
        p.drawLine(12, 4, 4, 12);
        break;
    case nbRefresh: {
        p.setPen(line);
        p.setBrush(Qt::NoBrush);
        // Qt counts angles in sixteenths of a degree, counter-clockwise: the arc starts at the top
        // and sweeps 270 degrees, leaving a gap where the arrowhead is drawn.
        p.drawArc(QRect(3, 3, 10, 10), 90 * 16, 270 * 16);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawPolygon(QPolygon({QPoint(8, 0), QPoint(12, 3), QPoint(8, 6)}));
        break;
    }
    }
    return QIcon(pixmap);
}

}  // namespace

TDBNavigator::TDBNavigator(QWidget* parent, const QString& name) : QWidget(parent)
{
    setObjectName(name);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (int i = 0; i < NavigateBtnCount; ++i) {
        const auto button = static_cast<TNavigateBtn>(i);
        auto* b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(kButtonNames[i]));
        b->setIcon(glyph(button));
        // The focus stays with the control being edited, so Post takes its text.
        b->setFocusPolicy(Qt::NoFocus);
        // Expanding buttons share the navigator's width and height.
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        connect(b, &QToolButton::clicked, this, [this, button] { BtnClick(button); });
        layout->addWidget(b);
        buttons_[i] = b;
    }
    SetVisibleButtons({nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbDelete, nbEdit, nbPost, nbCancel, nbRefresh});
    updateHints();
    updateButtons();
}

void TDBNavigator::SetVisibleButtons(TButtonSet buttons)
{
    visible_ = buttons;
    for (int i = 0; i < NavigateBtnCount; ++i)
        buttons_[i]->setVisible(buttons.Contains(static_cast<TNavigateBtn>(i)));
}

void TDBNavigator::SetHints(const QStringList& hints)
{
    hints_ = hints;
    updateHints();
}

void TDBNavigator::updateHints()
{
    for (int i = 0; i < NavigateBtnCount; ++i) {
        // A missing or empty entry keeps the default: hints {"", "Zurück"} leave the first
        // button's tooltip as it was and give the second "Zurück".
        const QString hint = hints_.value(i);
        buttons_[i]->setToolTip(hint.isEmpty() ? defaultHint(static_cast<TNavigateBtn>(i)) : hint);
    }
}

void TDBNavigator::BtnClick(TNavigateBtn button)
{
    Application->Guard([&] { run(button); });
    // The buttons' states are re-read after each click; they are not updated by dataset changes
    // made elsewhere.
    updateButtons();
}

void TDBNavigator::run(TNavigateBtn button)
{
    if (!link_.Active())
        return;
    TDataSet* ds = link_.DataSet();
    switch (button) {
    case nbFirst: ds->First(); break;
    case nbPrior: ds->Prior(); break;
    case nbNext: ds->Next(); break;
    case nbLast: ds->Last(); break;
    case nbInsert: ds->Insert(); break;
    case nbEdit: ds->Edit(); break;
    case nbPost: ds->Post(); break;
    case nbCancel: ds->Cancel(); break;
    case nbRefresh: ds->Refresh(); break;
    case nbDelete:
        // With ConfirmDelete off, the record is deleted without asking.
        if (!ConfirmDelete || MessageDlg(QStringLiteral("Datensatz löschen?"), mtConfirmation, {mbYes, mbNo}) == mrYes)
            ds->Delete();
        break;
    }
}

void TDBNavigator::updateButtons()
{
    const TDataSet* ds = link_.Active() ? link_.DataSet() : nullptr;
    const bool canModify = ds && ds->CanModify();
    const bool editing = link_.Editing();
    const auto enable = [this](TNavigateBtn b, bool on) { buttons_[b]->setEnabled(on); };
    // First and Prior are disabled at the beginning of the dataset, Next and Last at its end;
    // without an active dataset every button is disabled.
    enable(nbFirst, ds && !ds->Bof());
    enable(nbPrior, ds && !ds->Bof());
    enable(nbNext, ds && !ds->Eof());
    enable(nbLast, ds && !ds->Eof());
    enable(nbInsert, canModify);
    // canModify is false without a dataset, so IsEmpty is only asked of an existing dataset.
    enable(nbDelete, canModify && !ds->IsEmpty());
    enable(nbEdit, canModify && !editing);
    enable(nbPost, canModify && editing);
    enable(nbCancel, canModify && editing);
    enable(nbRefresh, canModify);
}
