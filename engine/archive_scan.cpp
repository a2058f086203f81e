#include "engine/archive_scan.h"

#include "engine/file_scan.h"

namespace sifter {

namespace {

// The archive goes however its scan is left (ESC, a new pass of the form).
struct ArchiveOpen {
    ArchiveOpen() = default;
    ~ArchiveOpen() { dos::closeArchive(state.scanArchive); }
    ArchiveOpen(const ArchiveOpen&) = delete;
    ArchiveOpen& operator=(const ArchiveOpen&) = delete;
};

}  // namespace

bool scanArchive(const Bytes& name) {
    SearchState& s = state;
    if (!dos::openArchive(s.scanArchive, s.scanStream)) return false;
    const ArchiveOpen open;
    // Only a pause that is shown goes back in a member: then its bytes are kept for it.
    const bool keep = s.textPause && !s.displayOff && !dos::plainOutput();
    Bytes member;
    for (;;) {
        // A failure ends this member alone, and standard error says so once for it.
        const OneEntry entry(kReadAction);
        const dos::MemberStep step = dos::nextMember(s.scanArchive, member);
        if (step == dos::MemberStep::End) break;
        if (step == dos::MemberStep::Failed) continue;
        s.fileName = member.empty() ? name : name + "\\" + member;
        s.lastCopiedEnd = 0;
        if (keep) dos::keepMemberBytes(s.scanArchive);
        // A member a worker looked at ahead and found nothing in is not read at all.
        if (!scanUnmarkedMember()) scanMember();
        s.foundInFile = false;
        s.copyHeaderDone = false;
    }
    s.fileName = name;
    return true;
}

}  // namespace sifter
