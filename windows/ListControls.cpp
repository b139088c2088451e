/*
 * Puts the shared combo and list boxes on Qt widgets. Each entry keeps an int, or a pointer in the
 * list box, under one item-data role. In the drawn controls a delegate paints each pop-up or list
 * row by calling the control's own DrawItem, with a DrawItemInfo built from the widget's palette
 * and the row's state. The closed drawn combo box paints its current entry the same way in
 * paintEvent. Float data is kept as the float's bit pattern in the int.
 */
#include "ListControls.h"

#include <QPainter>
#include <QStyleOptionComboBox>
#include <QStyledItemDelegate>
#include <QStylePainter>
#include <cstring>

#include "MeasInterval.h"
#include "ProgramProfile.h"
#include "ui/Dialog.h"
#include "ui/PainterDC.h"

const platform::COLORREF kColorComboPalette[8] = {0x0000FF, 0x00DF00, 0xFF0000, 0x00EFEF,
                                                  0xD8D800, 0xCF00EF, 0x000000, 0x000000};

namespace {

// Item data sits under Qt's first user role, apart from the display text.
constexpr int kDataRole = Qt::UserRole;

platform::COLORREF ToColorRef(const QColor& c) { return platform::RGB(c.red(), c.green(), c.blue()); }

// The system colours of the widget's palette, for drawing its entries.
DrawItemInfo ItemInfo(const QWidget* widget, int item, const QRect& rect, bool selected, bool focus) {
  DrawItemInfo info;
  info.itemID = item;
  // Qt's QRect right and bottom are inclusive and the platform rect's are exclusive, hence the +1:
  // a row from x 0 to 99 becomes left 0, right 100.
  info.rcItem = platform::CRect(rect.left(), rect.top(), rect.right() + 1, rect.bottom() + 1);
  info.selected = selected;
  info.focus = focus;
  const QPalette& p = widget->palette();
  info.window = ToColorRef(p.color(QPalette::Base));
  info.windowText = ToColorRef(p.color(QPalette::Text));
  info.highlight = ToColorRef(p.color(QPalette::Highlight));
  info.highlightText = ToColorRef(p.color(QPalette::HighlightedText));
  return info;
}

// Shrinks every side by the amount: (0,0,100,20) inset by 2 is (2,2,98,18).
platform::CRect Inset(const platform::CRect& r, int by) { return platform::CRect(r.left + by, r.top + by, r.right - by, r.bottom - by); }

// A horizontal line of the pen across the middle of r, from x0 to x1.
void DrawSampleLine(platform::CDC& dc, const platform::CRect& r, int x0, int x1, int style, platform::COLORREF color) {
  platform::CPen pen(style, 1, color);
  platform::CPen* old = dc.SelectObject(&pen);
  // A transparent background keeps the gaps of a dashed or dotted pen unfilled; the mode and the
  // pen are put back so the caller's DC is unchanged.
  const int oldMode = dc.SetBkMode(platform::TRANSPARENT);
  // Midpoint of the rectangle: top 2 and bottom 18 give y 10.
  const int y = (r.top + r.bottom) / 2;
  dc.MoveTo(x0, y);
  dc.LineTo(x1, y);
  dc.SetBkMode(oldMode);
  dc.SelectObject(old);
}

// Paints the entries of a list or of a combo box's pop-up through their
// control's DrawItem.
class OwnerDrawDelegate : public QStyledItemDelegate {
 public:
  OwnerDrawDelegate(COwnerDraw* owner, QWidget* widget) : QStyledItemDelegate(widget), m_owner(owner), m_widget(widget) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    painter->save();
    platform::CPainterDC dc(painter);
    dc.SelectObject(static_cast<platform::CFont*>(nullptr));
    // Selected and focus come from the view's item state flags.
    m_owner->DrawItem(dc, ItemInfo(m_widget, index.row(), option.rect, option.state & QStyle::State_Selected,
                                   option.state & QStyle::State_HasFocus));
    painter->restore();
  }

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
    // Height comes from MeasureItem alone, so all rows of one control are equally tall.
    return QSize(option.rect.width(), m_owner->MeasureItem());
  }

 private:
  COwnerDraw* m_owner;
  QWidget* m_widget;
};

}  // namespace

void DrawFocusRect(platform::CDC& dc, const platform::CRect& r, platform::COLORREF color) {
  platform::CPen pen(platform::PS_DOT, 1, color);
  platform::CPen* old = dc.SelectObject(&pen);
  // Ends at right - 1 and bottom - 1 because those edges of the rectangle are exclusive.
  dc.MoveTo(r.left, r.top);
  dc.LineTo(r.right - 1, r.top);
  dc.LineTo(r.right - 1, r.bottom - 1);
  dc.LineTo(r.left, r.bottom - 1);
  dc.LineTo(r.left, r.top);
  dc.SelectObject(old);
}

// --- CComboBox ---

CComboBox::CComboBox(QWidget* parent) : QComboBox(parent) {}

// False as well when no parent is given.
bool CComboBox::SubclassDlgItem(int id, platform::CDialog* parent) { return parent && parent->ReplaceDlgItem(id, this); }

void CComboBox::ResetContent() { clear(); }

int CComboBox::AddString(const std::string& text) {
  // New entries carry data 0 until SetItemData changes it.
  addItem(QString::fromStdString(text), 0);
  return count() - 1;
}

int CComboBox::GetCount() const { return count(); }

std::string CComboBox::GetLBText(int index) const {
  // An index out of range gives an empty string.
  return index >= 0 && index < count() ? itemText(index).toStdString() : std::string();
}

int CComboBox::GetCurSel() const { return currentIndex(); }

// Qt clears the selection on index -1.
void CComboBox::SetCurSel(int index) { setCurrentIndex(index >= 0 && index < count() ? index : -1); }

// An index without data reads as 0.
int CComboBox::GetItemData(int index) const { return itemData(index, kDataRole).toInt(); }

void CComboBox::SetItemData(int index, int data) { setItemData(index, data, kDataRole); }

// --- COComboEx ---

int COComboEx::AddItem(const std::string& text, int data) {
  const int index = AddString(text);
  SetItemData(index, data);
  SetCurSel(index);
  return index;
}

int COComboEx::AddFloatItem(const std::string& text, float data) {
  int bits = 0;
  // Copies the float's bytes into the int; GetSelFloatItemData and SelectFloatItemData copy them
  // back the same way.
  std::memcpy(&bits, &data, sizeof bits);
  return AddItem(text, bits);
}

// Linear search; the first entry with equal data wins.
int COComboEx::SelectItemData(int data) {
  for (int i = 0; i < count(); ++i)
    if (GetItemData(i) == data) {
      SetCurSel(i);
      return i;
    }
  return -1;
}

int COComboEx::SelectFloatItemData(float value) {
  for (int i = 0; i < count(); ++i) {
    const int bits = GetItemData(i);
    float f = 0;
    std::memcpy(&f, &bits, sizeof f);
    // Both bounds are strict and compared in double: looking for 2.0 selects a stored 1.9995.
    if (f > value - 0.001 && f < value + 0.001) {
      SetCurSel(i);
      return i;
    }
  }
  return -1;
}

// No selection returns 0, the same as an entry whose data is 0.
int COComboEx::GetSelItemData() const { return currentIndex() >= 0 ? GetItemData(currentIndex()) : 0; }

float COComboEx::GetSelFloatItemData() const {
  if (currentIndex() < 0) return 0.0f;
  const int bits = GetItemData(currentIndex());
  float f = 0;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

// --- owner-drawn combo boxes ---

COOwnerDrawCombo::COOwnerDrawCombo(QWidget* parent) : CComboBox(parent) {
  // The delegate's Qt parent is the combo box, so it goes with the widget.
  setItemDelegate(new OwnerDrawDelegate(this, this));
  setMinimumWidth(80);
}

unsigned COOwnerDrawCombo::GetItemDataU(int index) const { return static_cast<unsigned>(GetItemData(index)); }

void COOwnerDrawCombo::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  QStyleOptionComboBox option;
  initStyleOption(&option);
  // Text and icon are cleared so the style draws only the frame and arrow; DrawItem then paints
  // the entry into the edit field, and nothing is drawn when no entry is selected.
  option.currentText.clear();
  option.currentIcon = QIcon();
  painter.drawComplexControl(QStyle::CC_ComboBox, option);
  if (currentIndex() < 0) return;
  const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
  platform::CPainterDC dc(&painter);
  DrawItem(dc, ItemInfo(this, currentIndex(), field, false, hasFocus()));
}

int CColorCombo::AddColor(platform::COLORREF color) {
  const int index = AddString(std::string());
  // The colour is kept as int data and read back through GetItemDataU in GetColor.
  SetItemData(index, static_cast<int>(color));
  return index;
}

void CColorCombo::FillColors() {
  for (platform::COLORREF c : kColorComboPalette) AddColor(c);
}

void CColorCombo::DrawItem(platform::CDC& dc, const DrawItemInfo& item) {
  if (item.itemID < 0) return;
  dc.FillSolidRect(Inset(item.rcItem, 2), GetColor(item.itemID));
  if (item.focus) DrawFocusRect(dc, item.rcItem, item.windowText);
}

void CStyleCombo::FillStyles() {
  // Adds one empty-text entry for each pen style value from solid to dash-dot-dot, the data being
  // the style.
  for (int style = platform::PS_SOLID; style <= platform::PS_DASHDOTDOT; ++style) {
    const int index = AddString(std::string());
    SetItemData(index, style);
  }
}

void CStyleCombo::DrawItem(platform::CDC& dc, const DrawItemInfo& item) {
  if (item.itemID < 0) return;
  const platform::CRect r = Inset(item.rcItem, 2);
  // Samples are black until SetColumn gives a column.
  const platform::COLORREF color = m_column ? m_column->GetColor() : platform::RGB(0, 0, 0);
  DrawSampleLine(dc, r, r.left + 2, r.right - 2, static_cast<int>(GetItemDataU(item.itemID)), color);
  if (item.focus) DrawFocusRect(dc, item.rcItem, item.windowText);
}

// --- list boxes ---

CListBox::CListBox(QWidget* parent) : QListWidget(parent) { setSelectionMode(QAbstractItemView::SingleSelection); }

void CListBox::ResetContent() { clear(); }

int CListBox::AddString(const std::string& text) { return InsertString(-1, text); }

int CListBox::InsertString(int index, const std::string& text) {
  // A negative index, or one past the end, appends.
  const int at = index < 0 || index > count() ? count() : index;
  insertItem(at, QString::fromStdString(text));
  return at;
}

int CListBox::DeleteString(int index) {
  if (index < 0 || index >= count()) return -1;
  // takeItem hands the row over, so it is deleted here.
  delete takeItem(index);
  return count();
}

int CListBox::GetCount() const { return count(); }

int CListBox::GetCurSel() const { return currentRow(); }

void CListBox::SetCurSel(int index) {
  if (index >= 0 && index < count())
    setCurrentRow(index);
  else
    setCurrentRow(-1);
}

void* CListBox::GetItemDataPtr(int index) const {
  const QListWidgetItem* row = item(index);
  // The pointer is stored as a quintptr in a QVariant; a missing row gives null.
  return row ? reinterpret_cast<void*>(row->data(kDataRole).value<quintptr>()) : nullptr;
}

void CListBox::SetItemDataPtr(int index, void* data) {
  if (QListWidgetItem* row = item(index)) row->setData(kDataRole, QVariant::fromValue(reinterpret_cast<quintptr>(data)));
}

COColumnList::COColumnList(QWidget* parent) : CListBox(parent) {
  setItemDelegate(new OwnerDrawDelegate(this, this));
  // Uniform sizes suit rows that all take MeasureItem's height.
  setUniformItemSizes(true);
}

int COColumnList::AddColumn(CColumn* column) { return InsertColumn(-1, column); }

int COColumnList::InsertColumn(int index, CColumn* column) {
  // A null column still gets a row, with empty text and a null pointer.
  const int at = InsertString(index, column ? RowText(*column) : std::string());
  SetItemDataPtr(at, column);
  return at;
}

std::string COColumnList::RowText(const CColumn& column) {
  std::string text;
  // The letter prefix appears only when the program's letterNames is false: letter A, name "Temp"
  // and unit "V" read "A: Temp (V)".
  if (!column.GetProgram().letterNames) text = std::string(1, column.GetChannelLetter()) + ": ";
  return text + column.GetChannelName() + " (" + column.GetUnitText() + ")";
}

void COColumnList::DrawItem(platform::CDC& dc, const DrawItemInfo& item) {
  if (item.itemID < 0) return;
  // The focused row gets highlight colours, others the window colours; the selected row is marked
  // only by the dotted frame drawn last.
  dc.FillSolidRect(item.rcItem, item.focus ? item.highlight : item.window);
  dc.SetTextColor(item.focus ? item.highlightText : item.windowText);
  if (const CColumn* column = GetColumn(item.itemID)) {
    const platform::CRect r = Inset(item.rcItem, 2);
    // An axis below 255 shows a 21-pixel sample of the column's pen, and the text starts 27 pixels
    // in; without one, the text starts at the inset edge.
    const bool hasAxis = column->GetAxis() < 255;
    if (hasAxis) DrawSampleLine(dc, r, r.left + 2, r.left + 23, column->GetPenStyle(), column->GetColor());
    platform::CRect text(hasAxis ? r.left + 27 : r.left, r.top, r.right, r.bottom);
    const int oldMode = dc.SetBkMode(platform::TRANSPARENT);
    dc.DrawText(RowText(*column), &text, platform::DT_LEFT | platform::DT_VCENTER | platform::DT_SINGLELINE);
    dc.SetBkMode(oldMode);
  }
  if (item.selected) DrawFocusRect(dc, item.rcItem, item.focus ? item.highlightText : item.windowText);
}
