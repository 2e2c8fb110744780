// The console's history of lines, kept from one run to the next in a file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <deque>

#include "io/line_editor.h"

namespace orvel {

namespace {

constexpr mode_t HISTORY_FILE_MODE = 0600; // lines typed may be private

// A line of the file that can be an entry: not blank, not over the length
// limit, and without control characters other than the tab (a damaged or
// foreign file yields only lines the editor can show).
bool is_usable_line(const std::string &line) {
    if (line.empty() || line.size() > HISTORY_LINE_LIMIT)
        return false;
    bool blank = true;
    for (unsigned char c : line) {
        if ((c < 32 && c != '\t') || c == 127)
            return false;
        if (c != ' ' && c != '\t')
            blank = false;
    }
    return !blank;
}

bool write_all(int fd, const std::string &text) {
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Replaces the file by one holding the entries, through a new file renamed
// over it, so that a failure leaves the old file whole.
void rewrite_history(const History &history) {
    std::string temporary = history.path + ".new";
    int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, HISTORY_FILE_MODE);
    if (fd < 0)
        return;
    std::string text;
    for (const std::string &entry : history.entries)
        text += entry + '\n';
    bool written = write_all(fd, text);
    if (close(fd) != 0 || !written || rename(temporary.c_str(), history.path.c_str()) != 0)
        unlink(temporary.c_str());
}

} // namespace

std::string history_path(const char *history_variable, const char *home_variable) {
    if (history_variable)
        return history_variable;
    if (!home_variable || !*home_variable)
        return "";
    std::string path = home_variable;
    if (path.back() != '/')
        path += '/';
    return path + ".orvel_history";
}

void load_history(History &history) {
    history.entries.clear();
    if (history.path.empty())
        return;
    // Only a regular file is read: a device or a pipe named by the variable
    // could block or never end.
    int fd = open(history.path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return;
    struct stat status {};
    std::FILE *file =
        fstat(fd, &status) == 0 && S_ISREG(status.st_mode) ? fdopen(fd, "r") : nullptr;
    if (!file) {
        close(fd);
        return;
    }
    std::deque<std::string> kept;
    std::size_t lines = 0;
    std::string line;
    bool too_long = false;
    for (int c; (c = std::fgetc(file)) != EOF;) {
        if (c != '\n') {
            if (line.size() <= HISTORY_LINE_LIMIT)
                line += static_cast<char>(c);
            else
                too_long = true;
            continue;
        }
        ++lines;
        if (!too_long && is_usable_line(line)) {
            kept.push_back(line);
            if (kept.size() > HISTORY_LIMIT)
                kept.pop_front();
        }
        line.clear();
        too_long = false;
    }
    std::fclose(file);
    // A last line without its newline (a file edited by hand, or cut short)
    // is taken too, and the file rewritten, so that the next line appended
    // does not join it.
    bool unterminated = !line.empty() || too_long;
    if (unterminated && !too_long && is_usable_line(line)) {
        kept.push_back(line);
        if (kept.size() > HISTORY_LIMIT)
            kept.pop_front();
    }
    history.entries.assign(kept.begin(), kept.end());
    if (lines > 2 * HISTORY_LIMIT || unterminated)
        rewrite_history(history);
}

void add_history(History &history, const std::string &line) {
    if (!is_usable_line(line))
        return;
    if (!history.entries.empty() && history.entries.back() == line)
        return;
    history.entries.push_back(line);
    if (history.entries.size() > HISTORY_LIMIT)
        history.entries.erase(history.entries.begin());
    if (history.path.empty())
        return;
    // One write per line in append mode: sessions running side by side add
    // whole lines.  A file that cannot be written costs only the saving.
    int fd = open(history.path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK,
                  HISTORY_FILE_MODE);
    if (fd < 0)
        return;
    write_all(fd, line + '\n');
    close(fd);
}

} // namespace orvel
