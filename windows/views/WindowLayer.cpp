/*
 * Serves the window layer's shared state: cursor queries read the cursor window's interval,
 * COWindowOrder keeps a vector of numbers in taking or activation order, the registry runs
 * creators and reports a refused window, and the layer hands its store to the data context for as
 * long as it lives. Fonts come from the program's created fonts, else the set-up's, and
 * ProgramFont caches the screen QFont until that font changes.
 */
#include "WindowLayer.h"

#include <QFont>
#include <QFontInfo>
#include <algorithm>

#include "COSystemSetup.h"
#include "DataContext.h"
#include "ViewBase.h"
#include "WindowStore.h"
#include "core/MessageSink.h"
#include "ui/PainterDC.h"

bool COCursorStatus::CursorsCoincide() const {
  if (m_window == nullptr) return true;
  COMeasInterval& i = m_window->GetInterval();
  // Cursors coincide when they sit on the same measurement number.
  return i.GetLeftCursorMeas()->GetMeasNo() == i.GetRightCursorMeas()->GetMeasNo();
}

COMeas& COCursorStatus::GetLeftCursor() const { return *m_window->GetInterval().GetLeftCursorMeas(); }

COMeas& COCursorStatus::GetRightCursor() const { return *m_window->GetInterval().GetRightCursorMeas(); }

int COWindowOrder::Take() {
  if (static_cast<int>(m_numbers.size()) >= kSize) return 0;
  // Linear search for the smallest unused number: with {1, 2, 4} taken, 3 is appended, giving {1,
  // 2, 4, 3}.
  int n = 1;
  while (std::find(m_numbers.begin(), m_numbers.end(), n) != m_numbers.end()) ++n;
  m_numbers.push_back(n);
  return n;
}

void COWindowOrder::Release(int number) {
  auto it = std::find(m_numbers.begin(), m_numbers.end(), number);
  if (it != m_numbers.end()) m_numbers.erase(it);
}

void COWindowOrder::MoveToFront(int number) {
  auto it = std::find(m_numbers.begin(), m_numbers.end(), number);
  // Rotating [begin, it+1) puts the number first and shifts the earlier ones back by one: {3, 5,
  // 7} with 7 becomes {7, 3, 5}.
  if (it != m_numbers.end()) std::rotate(m_numbers.begin(), it, it + 1);
}

int COWindowOrder::IndexOf(int number) const {
  auto it = std::find(m_numbers.begin(), m_numbers.end(), number);
  return it == m_numbers.end() ? kSize : static_cast<int>(it - m_numbers.begin());
}

bool CWindowRegistry::Open(int type) const {
  auto it = m_creators.find(type);
  if (it == m_creators.end() || !it->second) return false;
  // Only TooManyWindows is turned into a message; any other exception leaves Open.
  try {
    it->second();
  } catch (const TooManyWindows& e) {
    platform::MessageBox(e.what(), platform::MB_OK | platform::MB_ICONWARNING);
    return false;
  }
  return true;
}

CWindowLayer::CWindowLayer(DataContext& data, COMeasObs* measObs)
    : m_data(data), m_measObs(measObs), m_store(std::make_unique<COOpenWindows>(*this)) {
  // The task's document restores its windows through the context.
  data.SetWindowStore(m_store.get());
}

CWindowLayer::~CWindowLayer() {
  // Clears the context's store only if it is still this layer's, so another store set since is
  // kept.
  if (m_data.WindowStore() == m_store.get()) m_data.SetWindowStore(nullptr);
}

QFont CWindowLayer::ProgramFont() const {
  const platform::LOGFONT current = Fonts().current;
  // Rebuilt whenever the resolved LOGFONT differs from the one it was made from.
  if (!m_screenFontMade || !(current == m_screenFontOf)) {
    m_screenFont = platform::ToQFont(current);
    m_screenFontOf = current;
    m_screenFontMade = true;
  }
  return m_screenFont;
}

ProgramFonts CWindowLayer::Fonts() const {
  COSystemSetup& setup = m_data.Setup();
  ProgramFonts fonts;
  fonts.current = m_font != nullptr && m_font->IsCreated() ? m_font->GetLogFont() : setup.GetFont();
  fonts.small = m_smallFont != nullptr && m_smallFont->IsCreated() ? m_smallFont->GetLogFont() : setup.GetSmallFont();
  // A font without a size of its own has the desktop's, the small one two
  // thirds of it.
  if (fonts.current.lfHeight == 0) fonts.current.lfHeight = -QFontInfo(QFont()).pixelSize();
  // The small font is two thirds of the current one: a current height of -18 gives -12.
  if (fonts.small.lfHeight == 0) fonts.small.lfHeight = fonts.current.lfHeight * 2 / 3;
  return fonts;
}
