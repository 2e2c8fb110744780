// Output files written over in place and cut at their new end.
#include "driver/output_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

namespace {

// A source has two outputs open at a time.  A slot is in use while its
// descriptor is not -1; the descriptor is written last when a slot is
// taken and first when it is given back, so the signal handler never cuts a
// descriptor that is not an open output.
constexpr int max_open_outputs = 2;
FILE *open_streams[max_open_outputs];
volatile std::sig_atomic_t open_descriptors[max_open_outputs] = {-1, -1};
bool handlers_installed = false;

const int terminating_signals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM};

// The file ends where the writing has got to: the descriptor's offset,
// since the stream writes from the start in order.
bool cut_at_written_end(int fd) {
    off_t end = lseek(fd, 0, SEEK_CUR);
    return end >= 0 && ftruncate(fd, end) == 0;
}

// The cuts are made, then the signal (blocked while this runs, and reset to
// its default action on entry) ends the program as it would have.
void cut_and_resignal(int signal_number) {
    cut_open_outputs();
    std::raise(signal_number);
}

// At exit the streams still hold their last bytes: they are flushed first.
void cut_at_exit() {
    for (int i = 0; i < max_open_outputs; i++) {
        if (open_descriptors[i] != -1)
            std::fflush(open_streams[i]);
    }
    cut_open_outputs();
}

// Once, before the first output that needs a cut.  A signal the program was
// started with ignored stays ignored.
void install_handlers() {
    handlers_installed = true;
    std::atexit(cut_at_exit);
    for (int signal_number : terminating_signals) {
        struct sigaction old_action {};
        if (sigaction(signal_number, nullptr, &old_action) != 0 || old_action.sa_handler == SIG_IGN)
            continue;
        struct sigaction action {};
        action.sa_handler = cut_and_resignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESETHAND;
        sigaction(signal_number, &action, nullptr);
    }
}

bool same_file(const struct stat &file, int fd) {
    struct stat other;
    return fstat(fd, &other) == 0 && other.st_dev == file.st_dev && other.st_ino == file.st_ino;
}

// Whether the file must be emptied at once, as a file opened to be replaced
// is: it is the source being read, or the other output already open.  That
// other output is then no longer cut either: both streams write into the
// one file from its start, as they did when each open emptied it.
bool is_shared(const struct stat &file, FILE *source) {
    if (source != nullptr && same_file(file, fileno(source)))
        return true;
    bool shared = false;
    for (int i = 0; i < max_open_outputs; i++) {
        int fd = open_descriptors[i];
        if (fd != -1 && same_file(file, fd)) {
            open_descriptors[i] = -1;
            open_streams[i] = nullptr;
            shared = true;
        }
    }
    return shared;
}

// A file that held bytes and is written over: it is cut when finished.
bool take_slot(FILE *stream, int fd) {
    for (int i = 0; i < max_open_outputs; i++) {
        if (open_descriptors[i] == -1) {
            if (!handlers_installed)
                install_handlers();
            open_streams[i] = stream;
            open_descriptors[i] = fd;
            return true;
        }
    }
    return false;
}

} // namespace

FILE *open_output(const char *name, FILE *source, char *buffer, size_t size) {
    int fd = open(name, O_WRONLY | O_CREAT, 0666);
    if (fd < 0)
        return nullptr;
    struct stat file;
    bool regular = fstat(fd, &file) == 0 && S_ISREG(file.st_mode);
    bool written_over = regular && file.st_size > 0 && !is_shared(file, source);
    if (regular && file.st_size > 0 && !written_over && ftruncate(fd, 0) != 0) {
        close(fd);
        return nullptr;
    }
    FILE *stream = fdopen(fd, "w");
    if (stream == nullptr) {
        close(fd);
        return nullptr;
    }
    if (buffer != nullptr)
        std::setvbuf(stream, buffer, _IOFBF, size);
    else
        std::setvbuf(stream, nullptr, _IONBF, 0);
    // Without a free slot (never, with two outputs per source) the file is
    // emptied now, as it would have been.
    if (written_over && !take_slot(stream, fd) && ftruncate(fd, 0) != 0) {
        std::fclose(stream);
        return nullptr;
    }
    return stream;
}

bool finish_output(FILE *stream) {
    bool failed = std::fflush(stream) != 0 || std::ferror(stream) != 0;
    for (int i = 0; i < max_open_outputs; i++) {
        if (open_descriptors[i] != -1 && open_streams[i] == stream) {
            int fd = open_descriptors[i];
            failed = !cut_at_written_end(fd) || failed;
            open_descriptors[i] = -1;
            open_streams[i] = nullptr;
        }
    }
    failed = std::fclose(stream) != 0 || failed;
    return !failed;
}

void cut_open_outputs() {
    for (int i = 0; i < max_open_outputs; i++) {
        int fd = open_descriptors[i];
        if (fd != -1)
            cut_at_written_end(fd);
    }
}
