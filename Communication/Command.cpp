/*
 * Drops from a log queue each command another queue owns, so the log keeps no pointer to a command
 * its owner deletes.
 */
#include "Command.h"

#include <algorithm>
#include <unordered_set>

void LogQueue::Forget(const CommandQueue& owner) {
  if (owner.IsEmpty() || IsEmpty()) return;
  std::unordered_set<const Command*> gone;
  for (size_t i = 0; i < owner.GetCount(); ++i) gone.insert(owner.At(i));
  m_commands.erase(std::remove_if(m_commands.begin(), m_commands.end(), [&](Command* c) { return gone.count(c) != 0; }),
                   m_commands.end());
  if (m_cursor > m_commands.size()) m_cursor = m_commands.size();
}
