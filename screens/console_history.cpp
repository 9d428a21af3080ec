/*
 * Keeps the console's typed lines in memory and in a history file. resolve makes the file path,
 * load reads the newest part of the file, and add keeps a line and appends it to the file at once.
 * After load and after each kept line, the index stands one past the newest entry.
 */
#include "screens/console_history.h"

#include <algorithm>

#include "core/log_stream.h"
#include "platform/files.h"

// Only the last path component is kept, so folder "P" with setting "a\\h.txt" gives "P/h.txt". An
// empty name, "." or ".." gives an empty path, and then load and append use no file.
std::string ConsoleHistory::resolve(const std::string& folder, const std::string& settingName) {
    const size_t slash = settingName.find_last_of("\\/");
    const std::string name = slash == std::string::npos ? settingName : settingName.substr(slash + 1);
    if (name.empty() || name == "." || name == "..") return {};
    return folder.empty() ? name : folder + "/" + name;
}

void ConsoleHistory::load(const std::string& path) {
    m_entries.clear();
    m_path = path;
    m_warned = false;
    m_index = 0;
    if (path.empty()) return;
    platform::File file;
    if (!file.open(path, platform::File::Mode::Read)) {
        // Missing, the history starts empty; there but no file to read (a FIFO, a device), it
        // starts empty too, with the reason.
        if (platform::fileExists(path))
            Tov::LogLine("ERROR") << "ConsoleHistory::load" << ": cannot read the history file " << path;
        return;
    }
    const std::optional<uint64_t> size = file.size();
    // A size that cannot be read leaves the history empty and logs nothing.
    if (!size) return;
    // An oversized file is read only from kMaxFileBytes before its end.
    const bool cut = *size > kMaxFileBytes;
    std::string text;
    if ((cut && !file.seek(static_cast<int64_t>(*size - kMaxFileBytes), 0)) || !platform::readRemaining(file, text)) {
        warnOnce("ConsoleHistory::load", "cannot read the history file ");
        return;
    }
    // A cut file starts inside a line: that part is dropped.
    size_t start = 0;
    // A cut text with no line break in it loads nothing.
    if (cut) start = text.find('\n') == std::string::npos ? text.size() : text.find('\n') + 1;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            // A last line without a break still counts, and empty lines inside the text stay as
            // empty entries.
            m_entries.push_back(text.substr(start));
            break;
        }
        m_entries.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    // Splitting "a\nb\n" leaves no empty last entry: the loop ends at the text's end.
    if (m_entries.size() > kMaxLoadedEntries)
        m_entries.erase(m_entries.begin(), m_entries.end() - static_cast<long>(kMaxLoadedEntries));
    // The index is one past the newest entry, so the first Up shows the newest.
    m_index = static_cast<int>(m_entries.size());
}

bool ConsoleHistory::add(const std::string& line, bool unique) {
    // With unique set, a line equal to any entry is refused; otherwise only a repeat of the newest
    // is refused. A refused line leaves the index as it was.
    const bool repeated = unique ? std::find(m_entries.begin(), m_entries.end(), line) != m_entries.end()
                                 : !m_entries.empty() && m_entries.back() == line;
    if (repeated) return false;
    m_entries.push_back(line);
    append(line);
    m_index = static_cast<int>(m_entries.size());
    return true;
}

void ConsoleHistory::append(const std::string& line) {
    if (m_path.empty()) return;
    const std::string record = line + "\n";
    platform::File file;
    // The file is opened and closed for each line, so each kept line reaches the file as soon as
    // it is added.
    bool written = file.open(m_path, platform::File::Mode::Append) &&
                   file.write(record.data(), record.size()) == static_cast<int64_t>(record.size());
    // The file is closed whenever the open succeeded, even after a failed write.
    written = file.isOpen() && file.close() && written;
    if (!written) warnOnce("ConsoleHistory::add", "cannot write the history file ");
}

void ConsoleHistory::warnOnce(const char* where, const char* what) {
    // Only load clears this.
    if (m_warned) return;
    m_warned = true;
    Tov::LogLine("WARNING") << where << ": " << what << m_path;
}
