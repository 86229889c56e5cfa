#pragma once
// The platform's data-aware controls: Qt widgets that show a field of a data
// source's current row and write what the user changes back into it.
//
// Behaviour kept from the platform because the program relies on it:
// - the first change a user makes puts the dataset into edit state (when the
//   source's AutoEdit allows it), so other controls see the edit at once;
// - typed text reaches the field when the control loses the focus, on Enter,
//   and whenever the dataset is about to post (so a Post from a navigator or
//   from code takes it first); a value the field refuses shows its message in
//   the default error box and the control keeps the typed text and the focus;
// - Escape gives back the field's value;
// - check boxes, list choices, lookups and pictures write the field at once.

#include "platform/Classes.h"
#include "platform/ExtCtrls.h"
#include "platform/db/ADODB.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QWidget>
#include <array>
#include <functional>
#include <initializer_list>

// The link of a control bound to one field (DataSource and DataField).
class TFieldDataLink : public TDataLink {
public:
    const QString& FieldName() const { return fieldName_; }
    void SetFieldName(const QString& name);
    // The field of the open dataset; nullptr while closed or when it has none of that name.
    TField* Field() const { return field_; }
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool readOnly);
    // The control may change the field: it is not read-only, and neither are
    // the field and its dataset.
    bool CanModify() const;
    // Puts the dataset into edit state when the control may change the field;
    // returns whether it is editing now.
    bool Edit();
    bool Modified() const { return modified_; }
    void SetModified() { modified_ = true; }
    // Forgets the control's change and shows the field's value again.
    void Reset();
    // Writes a pending change of the control into the field (OnUpdateData);
    // raises when the field refuses it, and the change stays pending.
    void UpdateRecord();

    std::function<void()> OnDataChange;     // show the field's value
    std::function<void()> OnEditingChange;  // the dataset entered or left editing
    std::function<void()> OnUpdateData;     // write the control's value into Field()
    std::function<void()> OnActiveChange;

protected:
    void ActiveChanged() override;
    void DataSetChanged() override;
    void DataSetScrolled(int distance) override;
    void RecordChanged(TField* field) override;
    void EditingChanged() override;
    void UpdateData() override;

private:
    void updateField();
    void dataChanged();
    QString fieldName_;
    TField* field_ = nullptr;
    bool readOnly_ = false;
    bool modified_ = false;
    bool editing_ = false;
};

// The properties every control bound to one field has.
class TDataFieldControl {
public:
    TDataSource* DataSource() const { return link_.DataSource(); }
    void SetDataSource(TDataSource* source) { link_.SetDataSource(source); }
    const QString& DataField() const { return link_.FieldName(); }
    void SetDataField(const QString& name) { link_.SetFieldName(name); }
    TField* Field() const { return link_.Field(); }
    bool ReadOnly() const { return link_.ReadOnly(); }
    void SetReadOnly(bool readOnly) { link_.SetReadOnly(readOnly); }

protected:
    TFieldDataLink link_;
};

// Binds a text control to a field: shows Text while focused and DisplayText
// otherwise, goes into edit state on the user's first change and writes the
// text back. The controls below give it their text and read-only switch.
class TFieldTextBinding {
public:
    TFieldTextBinding(TFieldDataLink& link, QWidget* control, std::function<QString()> text,
                      std::function<void(const QString&)> setText, std::function<void(bool)> setReadOnly);

    // The user changed the text.
    void UserEdited();
    // Writes a pending change; on failure shows the error box, keeps the typed
    // text and gives the focus back. Returns whether nothing is pending now.
    bool Commit();
    // Escape gives the field's value back, Enter (when enterCommits) writes
    // the text; answers whether the key was used up.
    bool KeyPress(const QKeyEvent* event, bool enterCommits);
    void FocusIn();
    void FocusOut(const QFocusEvent* event);
    // The field's value as the control should show it now.
    void Show();

private:
    void updateReadOnly();
    TFieldDataLink& link_;
    QWidget* control_;
    std::function<QString()> text_;
    std::function<void(const QString&)> setText_;
    std::function<void(bool)> setReadOnly_;
    bool ownEdit_ = false;  // the control itself is putting the dataset into edit state
};

class TDBEdit : public QLineEdit, public TDataFieldControl {
    Q_OBJECT

public:
    TDBEdit(QWidget* parent, const QString& name);

    bool Modified() const { return link_.Modified(); }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void showText(const QString& text);
    TFieldTextBinding binding_;
};

// An edit of a date field that types by the rules of every date field
// (platform/DateTyping.h): what is typed over the selection, or into the
// part a click selects, is what the field gets when the edit is left; a text
// that is no date is refused there with the field's message. An empty text
// leaves the field empty.
class TDBDateEdit : public TDBEdit {
    Q_OBJECT

public:
    TDBDateEdit(QWidget* parent, const QString& name) : TDBEdit(parent, name) {}

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};

// A memo field in a multi-line editor; Enter starts a new line. Lines are
// stored with "\r\n" between them, as the program's other texts are.
class TDBMemo : public QPlainTextEdit, public TDataFieldControl {
    Q_OBJECT

public:
    TDBMemo(QWidget* parent, const QString& name);

    bool Modified() const { return link_.Modified(); }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void showText(const QString& text);
    TFieldTextBinding binding_;
    bool loading_ = false;
};

// A check box on a Boolean field, or on any field whose text is one of
// ValueChecked or ValueUnchecked (each may list alternatives with ";"; the
// first is written). A null field or an unknown text shows unchecked.
class TDBCheckBox : public QCheckBox, public TDataFieldControl {
    Q_OBJECT

public:
    TDBCheckBox(QWidget* parent, const QString& name, const QString& caption = QString());

    const QString& ValueChecked() const { return valueChecked_; }
    void SetValueChecked(const QString& value);
    const QString& ValueUnchecked() const { return valueUnchecked_; }
    void SetValueUnchecked(const QString& value);

protected:
    void nextCheckState() override;

private:
    bool fieldChecked() const;
    QString valueChecked_ = QStringLiteral("True");
    QString valueUnchecked_ = QStringLiteral("False");
};

enum TComboBoxStyle { csDropDown, csDropDownList };

// A combo box whose items are given by code; the chosen or typed text goes
// into the field. csDropDown lets the user type, csDropDownList only choose.
class TDBComboBox : public QComboBox, public TDataFieldControl {
    Q_OBJECT

public:
    TDBComboBox(QWidget* parent, const QString& name);

    TComboBoxStyle Style() const { return isEditable() ? csDropDown : csDropDownList; }
    void SetStyle(TComboBoxStyle style);
    QStringList Items() const;
    void SetItems(const QStringList& items);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void showText(const QString& text);
    void chosen(int index);
    TFieldTextBinding binding_;
};

// Offers the rows of ListSource by their ListField and writes the chosen
// row's KeyField value into DataField. Follows the field's value; a null or
// unknown value shows no choice. The list is read again whenever the list's
// dataset is opened, re-read or filtered.
class TDBLookupComboBox : public QComboBox, public TDataFieldControl {
    Q_OBJECT

public:
    TDBLookupComboBox(QWidget* parent, const QString& name);

    TDataSource* ListSource() const { return listLink_.DataSource(); }
    void SetListSource(TDataSource* source) { listLink_.SetDataSource(source); }
    const QString& KeyField() const { return keyField_; }
    void SetKeyField(const QString& name);
    const QString& ListField() const { return listField_; }
    void SetListField(const QString& name);
    // The key of the row shown; invalid when none.
    QVariant KeyValue() const;

private:
    class ListLink : public TDataLink {
    public:
        explicit ListLink(TDBLookupComboBox* owner) : owner_(owner) {}

    protected:
        void ActiveChanged() override { owner_->readList(); }
        void DataSetChanged() override { owner_->readList(); }

    private:
        TDBLookupComboBox* owner_;
    };
    void readList();
    void showKey();
    void chosen(int index);
    ListLink listLink_{this};
    QString keyField_;
    QString listField_;
};

// The field's DisplayText as a label.
class TDBText : public QLabel, public TDataFieldControl {
    Q_OBJECT

public:
    TDBText(QWidget* parent, const QString& name);
};

// A picture kept in a binary field. Data that does not decode shows as no
// picture. The changing methods put the dataset into edit state and write
// the field; they raise when it cannot be changed.
class TDBImage : public TImage, public TDataFieldControl {
    Q_OBJECT

public:
    TDBImage(QWidget* parent, const QString& name);

    void LoadPicture(const QImage& picture);
    void ClearPicture();
    void CopyToClipboard() const;
    void CutToClipboard();
    // Does nothing unless the clipboard holds a picture.
    void PasteFromClipboard();

private:
    void editField(const std::function<void(TField*)>& write);
};

// A radio group bound to a field: Values[i] is the field text of item i (the
// item's caption when Values is shorter). A value of none shows no choice.
class TDBRadioGroup : public TRadioGroup, public TDataFieldControl {
    Q_OBJECT

public:
    TDBRadioGroup(QWidget* parent, const QString& name, const QString& caption);

    const QStringList& Values() const { return values_; }
    void SetValues(const QStringList& values);
    void SetItems(const QStringList& items);

private:
    QString valueOf(int index) const;
    void showValue();
    void chosen(int index);
    QStringList values_;
};

enum TNavigateBtn { nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbDelete, nbEdit, nbPost, nbCancel, nbRefresh };
inline constexpr int NavigateBtnCount = nbRefresh + 1;

class TButtonSet {
public:
    TButtonSet() = default;
    TButtonSet(std::initializer_list<TNavigateBtn> buttons)
    {
        for (TNavigateBtn b : buttons)
            bits_ |= 1u << b;
    }
    bool Contains(TNavigateBtn b) const { return bits_ & (1u << b); }
    bool operator==(const TButtonSet&) const = default;

private:
    unsigned bits_ = 0;
};

// A row of buttons that move through and edit the data source's dataset.
// Buttons are enabled as far as the dataset allows: first and prior not at
// the beginning, next and last not at the end (as Bof and Eof say), delete
// with a row, post and cancel only while editing. Errors go to the default
// error box.
class TDBNavigator : public QWidget {
    Q_OBJECT

public:
    TDBNavigator(QWidget* parent, const QString& name);

    TDataSource* DataSource() const { return link_.DataSource(); }
    void SetDataSource(TDataSource* source) { link_.SetDataSource(source); }
    TButtonSet VisibleButtons() const { return visible_; }
    void SetVisibleButtons(TButtonSet buttons);
    // One hint per button in TNavigateBtn order; an empty or missing entry
    // keeps the button's standard hint.
    QStringList Hints() const { return hints_; }
    void SetHints(const QStringList& hints);
    bool ConfirmDelete = true;

    // Does what a click on the button does (also when it is hidden).
    void BtnClick(TNavigateBtn button);
    QToolButton* Button(TNavigateBtn button) const { return buttons_[button]; }

private:
    class Link : public TDataLink {
    public:
        explicit Link(TDBNavigator* owner) : owner_(owner) {}

    protected:
        void ActiveChanged() override { owner_->updateButtons(); }
        void DataSetChanged() override { owner_->updateButtons(); }
        void DataSetScrolled(int) override { owner_->updateButtons(); }
        void EditingChanged() override { owner_->updateButtons(); }

    private:
        TDBNavigator* owner_;
    };
    void run(TNavigateBtn button);
    void updateButtons();
    void updateHints();
    Link link_{this};
    std::array<QToolButton*, NavigateBtnCount> buttons_{};
    TButtonSet visible_;
    QStringList hints_;
};
