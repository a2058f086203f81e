// The keyboard: raw terminal input decoded into the PC's keys, or raw DOS key bytes from a
// standard input that is no terminal, or a queue filled by tests; or no key at all while the
// output goes to a pipe or a file, when the terminal belongs to whoever reads it.
//
// A scan polls once per 70-byte block, so pollKey must be nearly free: it looks at the terminal
// only every few milliseconds, and keeps what came in a queue.
#include "platform/keyboard/keyboard.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/base/busy.h"
#include "platform/base/coarse_clock.h"
#include "platform/base/signals.h"
#include "platform/files/streams.h"
#include "platform/pipeline/read_ahead.h"
#include "platform/screen/presenter.h"
#include "platform/screen/progress.h"
#include "platform/screen/terminfo.h"
#include "platform/testing.h"

namespace dos {
namespace detail {
namespace {

// The terminal is looked at no more often than this; the clock only every so many polls.
constexpr std::int64_t kLookMilliseconds = 4;
constexpr unsigned kPollsPerClockReading = 32;
// An Esc with nothing after it for this long is the Esc key, not the start of a sequence.
constexpr std::int64_t kEscapeMilliseconds = 50;
// So many polls in a row without other work make a loop that only polls. It then waits in
// poll(2) for this long at each look, or, with no input left to come, ends as at a key wait.
constexpr unsigned kIdlePolls = 100000;
constexpr int kIdleWaitMilliseconds = 20;

struct Keyboard {
    KeySource source = KeySource::Queue;
    std::vector<KeyString> keyStrings;  // the terminal's own, then the common ones
    std::string raw;                    // terminal input not yet decoded
    Bytes queue;                        // DOS key bytes not yet read
    bool inputEnded = false;
    std::int64_t unfinishedSince = 0;  // when raw began to hold an unfinished sequence

    unsigned pollsSinceClock = kPollsPerClockReading - 1;  // the first poll looks at once
    std::int64_t lastLook = -kLookMilliseconds;

    bool modesChanged = false;
    termios savedModes{};
};

Keyboard k;

bool pollingIdly() {
    return pollsSinceWork >= kIdlePolls;
}

// The next key of the queue: nothing, one byte, or 00h and the scan code.
Bytes takeKey() {
    if (k.queue.empty()) return {};
    std::size_t length = k.queue[0] == '\0' ? 2 : 1;
    if (length > k.queue.size()) {
        if (!k.inputEnded) return {};  // the scan code is still on its way
        length = k.queue.size();
    }
    Bytes key = k.queue.substr(0, length);
    k.queue.erase(0, length);
    return key;
}

void decodeRaw(std::int64_t now) {
    if (k.source == KeySource::Stream) {
        k.queue += k.raw;
        k.raw.clear();
        return;
    }
    if (k.raw.empty()) return;
    if (k.unfinishedSince == 0) k.unfinishedSince = now;
    const bool final = k.inputEnded || now - k.unfinishedSince >= kEscapeMilliseconds;
    const DecodedKeys decoded = decodeKeys(k.raw, k.keyStrings, final);
    k.queue += decoded.keys;
    k.raw.erase(0, decoded.consumed);
    if (k.raw.empty() || decoded.consumed > 0) k.unfinishedSince = k.raw.empty() ? 0 : now;
}

// Takes whatever input is there, waiting for it up to timeout milliseconds (-1: for ever).
void readInput(int timeout) {
    pollfd in{STDIN_FILENO, POLLIN, 0};
    const int ready = ::poll(&in, 1, timeout);
    if (ready > 0) {
        char buffer[4096];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n > 0) {
            k.raw.append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
            k.inputEnded = true;
        }
    }
    decodeRaw(coarseMilliseconds());
}

// How long a key wait may sleep before an unfinished sequence is taken as it stands.
int escapeTimeoutLeft() {
    if (k.raw.empty()) return -1;
    const std::int64_t waited = coarseMilliseconds() - k.unfinishedSince;
    return static_cast<int>(
               std::clamp<std::int64_t>(kEscapeMilliseconds - waited, 0, kEscapeMilliseconds)) +
           1;
}

// No key can come any more: the program ends as by Ctrl+Break, and says why on standard error
// when its input came to its end (the tests' queue of keys says nothing, nor a terminal left to
// the pager, which no wait asks).
[[noreturn]] void endForWantOfKeys() {
    if (k.source == KeySource::Stream || k.source == KeySource::Terminal) {
        addExitNote(
            "standard input came to its end while a key was awaited: ended with status 130, as "
            "by Ctrl+C");
    }
    endAsBreak();
}

void lookIfDue() {
    showProgressIfDue();
    if (k.source == KeySource::Queue || k.inputEnded) {
        // A loop that only polls would never end.
        if (pollingIdly()) endForWantOfKeys();
        return;
    }
    if (++k.pollsSinceClock < kPollsPerClockReading) return;
    k.pollsSinceClock = 0;
    const std::int64_t now = coarseMilliseconds();
    if (now - k.lastLook < kLookMilliseconds) return;
    k.lastLook = now;
    if (resizePending) handleResize();
    presentIfDue();
    if (pollingIdly()) {
        // The program waits for a key: files read ahead may change meanwhile.
        restartReadAhead();
        readInput(kIdleWaitMilliseconds);
    } else {
        readInput(0);
    }
}

void setRawModes() {
    termios modes = k.savedModes;
    // No line editing and no echo; Enter gives CR; Ctrl+S, Ctrl+Q and Ctrl+\ are keys.
    // Ctrl+C still raises SIGINT: it is the PC's Ctrl+Break; Ctrl+Z still stops the program.
    modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
    modes.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | ISTRIP);
    modes.c_cc[VQUIT] = _POSIX_VDISABLE;
    modes.c_cc[VMIN] = 1;
    modes.c_cc[VTIME] = 0;
    k.modesChanged = tcsetattr(STDIN_FILENO, TCSANOW, &modes) == 0;
}

}  // namespace

void startKeyboard(KeySource source, std::vector<KeyString> terminalKeys) {
    k = Keyboard{};
    pollsSinceWork = 0;
    k.source = source;
    // Nothing can be read, as from an input that has ended: a wait ends as at the end of input.
    k.inputEnded = source == KeySource::None;
    if (source != KeySource::Terminal) return;
    k.keyStrings = std::move(terminalKeys);
    const auto& common = commonKeyStrings();
    k.keyStrings.insert(k.keyStrings.end(), common.begin(), common.end());
    if (tcgetattr(STDIN_FILENO, &k.savedModes) == 0) setRawModes();
}

void stopKeyboard() {
    if (!k.modesChanged) return;
    tcsetattr(STDIN_FILENO, TCSADRAIN, &k.savedModes);
    k.modesChanged = false;
}

void resumeKeyboard() {
    if (k.source == KeySource::Terminal) setRawModes();
}

void restoreKeyboardFromSignal() {
    if (k.modesChanged) tcsetattr(STDIN_FILENO, TCSANOW, &k.savedModes);
}

}  // namespace detail

Bytes pollKey() {
    detail::checkBreak();
    ++detail::pollsSinceWork;
    if (detail::k.queue.empty()) detail::lookIfDue();
    return detail::takeKey();
}

std::int64_t skipQuietPolls(std::int64_t wanted) {
    using detail::k;
    if (detail::pendingSignal || !k.queue.empty()) return 0;
    std::int64_t quiet = std::min<std::int64_t>(wanted, detail::kIdlePolls);
    if (k.source == detail::KeySource::Queue || k.inputEnded) {
        // Only the end of a loop that only polls can come.
        quiet = std::min(quiet, std::int64_t{detail::kIdlePolls} - 1 - detail::pollsSinceWork);
    } else {
        const std::int64_t beforeClock =
            std::int64_t{detail::kPollsPerClockReading} - 1 - k.pollsSinceClock;
        // Polls taken now that read the clock see the same time: they look only if a look is due
        // now.
        if (quiet > beforeClock &&
            detail::coarseMilliseconds() - k.lastLook >= detail::kLookMilliseconds) {
            quiet = beforeClock;
        }
        if (quiet > 0) {
            k.pollsSinceClock =
                static_cast<unsigned>((k.pollsSinceClock + static_cast<std::uint64_t>(quiet)) %
                                      detail::kPollsPerClockReading);
        }
    }
    if (quiet <= 0) return 0;
    detail::pollsSinceWork += static_cast<unsigned>(quiet);
    return quiet;
}

std::uint8_t waitKey() {
    detail::checkBreak();
    detail::flushWriteStreams();
    detail::present();
    detail::pollsSinceWork = 0;
    for (;;) {
        const Bytes key = detail::takeKey();
        if (!key.empty()) {
            // Files read ahead before the wait may have changed during it.
            detail::restartReadAhead();
            return static_cast<std::uint8_t>(key[0]);
        }
        if (detail::k.source == detail::KeySource::Queue || detail::k.inputEnded) {
            detail::endForWantOfKeys();
        }
        detail::readInput(detail::escapeTimeoutLeft());
        detail::checkBreak();
        if (detail::resizePending) detail::handleResize();
    }
}

namespace testing {

void pushKeys(const Bytes& keys) {
    detail::k.queue += keys;
}

}  // namespace testing

}  // namespace dos
