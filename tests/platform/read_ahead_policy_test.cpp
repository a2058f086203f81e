// The read-ahead's policy, as plain objects without threads: how far ahead the workers may take
// groups up and when one is woken (the window), which groups a hint gives (the planner), and when
// what was read may no longer be taken (freshness).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/pipeline/freshness.h"
#include "platform/pipeline/group.h"
#include "platform/pipeline/planner.h"
#include "platform/pipeline/recycler.h"
#include "platform/pipeline/window.h"
#include "platform/testing.h"
#include "tests/support/temp_drive.h"

namespace {

using dos::detail::Group;
using dos::detail::GroupPointer;
using dos::detail::Window;

// Groups in a window, the first `begun` of them taken up by workers.
struct Groups {
    std::size_t count;
    std::size_t begun;
    bool tree = false;
    bool spare = false;
};

void fill(Window& window, const Groups& shape) {
    std::vector<GroupPointer> groups;
    for (std::size_t i = 0; i < shape.count; ++i) {
        auto group = std::make_shared<Group>();
        group->tree = shape.tree;
        group->spare = shape.spare;
        if (i < shape.begun) group->stage = Group::Stage::Working;
        groups.push_back(std::move(group));
    }
    window.append(groups, 0);
}

// The place in the window of the group a worker takes up next; -1 for none.
int nextTakenUp(const Window& window) {
    const GroupPointer next = window.next();
    for (std::size_t i = 0; i < window.size(); ++i) {
        if (window.groups()[i] == next) return static_cast<int>(i);
    }
    return -1;
}

TEST(ReadAheadWindow, WorkersTakeUpTheFirstGroupNoneHasBegunWithinTheirReach) {
    struct Case {
        const char* name;
        Groups groups;
        int next;
    };
    const Case cases[] = {
        {"the first", {3, 0}, 0},
        {"past those begun", {20, 2}, 2},
        {"none begun but all", {3, 3}, -1},
        {"no further than 16 groups", {20, 16}, -1},
        {"a tree's directories 64 with workers to spare", {70, 16, true, true}, 16},
        {"a tree's with one worker, 16", {20, 16, true, false}, -1},
        {"a tree's no further than 64", {70, 64, true, true}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Window window;
        fill(window, c.groups);
        EXPECT_EQ(nextTakenUp(window), c.next);
    }
}

// A group of large files holds its one worker long after the program's thread came to it: a worker
// with nothing to take up helps with the files nobody has begun, the group taken from first, and
// never where the one on it takes the only file left itself, nor once three are on it.
TEST(ReadAheadWindow, AWorkerWithNothingToTakeUpHelpsWithAGroupAnotherIsOn) {
    // A group a worker is on, its first `begun` files claimed, `pending` more nobody has begun.
    auto working = [](int begun, int pending, int workersOn) {
        auto group = std::make_shared<Group>();
        group->stage = Group::Stage::Working;
        group->workersOn = workersOn;
        group->files.resize(static_cast<std::size_t>(begun + pending));
        for (int i = 0; i < begun; ++i) group->files[static_cast<std::size_t>(i)].step.claim();
        return group;
    };
    struct Case {
        const char* name;
        int pending;
        int workersOn;
        Group::Kind kind;
        bool listed;
        bool helped;
    };
    const Case cases[] = {
        {"two files nobody began", 2, 1, Group::Kind::Run, false, true},
        {"one file left: its worker's next", 1, 1, Group::Kind::Run, false, false},
        {"a second helper", 5, 2, Group::Kind::Run, false, true},
        {"three on it already", 5, 3, Group::Kind::Run, false, false},
        {"a pattern's, listed", 4, 1, Group::Kind::Listing, true, true},
        {"a pattern's, its files not known yet", 4, 1, Group::Kind::Listing, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Window window;
        const GroupPointer group = working(1, c.pending, c.workersOn);
        group->kind = c.kind;
        group->listed = c.listed;
        window.append({group}, 0);
        EXPECT_EQ(window.toHelp(), c.helped ? group : nullptr);
    }
    // Queued groups are taken up, not helped; the group taken from comes before the window's.
    Window window;
    fill(window, {2, 0});
    EXPECT_EQ(window.toHelp(), nullptr);
    const GroupPointer inWindow = working(1, 3, 1);
    window.append({inWindow}, 0);
    EXPECT_EQ(window.toHelp(), inWindow);
    const GroupPointer taken = working(2, 2, 1);
    EXPECT_EQ(window.taking(taken), nullptr);
    EXPECT_EQ(window.toHelp(), taken);
    taken->files[2].step.takeOver();
    EXPECT_EQ(window.toHelp(), inWindow);
    EXPECT_EQ(window.taking(nullptr), taken);
}

// A wake costs the waker more than a small file's open: groups handed out wake one idle worker at
// most, and none when none is idle; every hand-out counts as an offer, which idle workers wait
// for.
TEST(ReadAheadWindow, GroupsHandedOutWakeOneIdleWorkerAtMost) {
    Window window;
    const std::vector<GroupPointer> five(5, std::make_shared<Group>());
    for (int idle : {0, 1, 4}) {
        SCOPED_TRACE(idle);
        const unsigned before = window.offers();
        EXPECT_EQ(window.append(five, idle), idle > 0 ? 1u : 0u);
        EXPECT_NE(window.offers(), before);
    }
}

// Where the program is the slower side, a wake for every group taken cost it more than the takes:
// one worker is woken once four groups came within reach since the last wake.
TEST(ReadAheadWindow, ATakeWakesAWorkerOnceFourGroupsCameWithinReach) {
    Window window;
    std::vector<std::size_t> wakes;
    for (std::size_t taken : {1, 1, 1, 1, 1, 2, 1, 5, 1}) wakes.push_back(window.movedOn(taken, 3));
    EXPECT_EQ(wakes, (std::vector<std::size_t>{0, 0, 0, 1, 0, 0, 1, 1, 0}));
    Window none;
    EXPECT_EQ(none.movedOn(4, 0), 0u);
}

// Groups are handed out only once half of the reach is taken, so that a wake finds several.
TEST(ReadAheadWindow, GroupsAreHandedOutOnceHalfTheReachIsTaken) {
    for (std::size_t held : {0, 8, 9, 16}) {
        SCOPED_TRACE(held);
        Window window;
        fill(window, {held, 0});
        EXPECT_EQ(window.roomAhead(), held <= 8);
        EXPECT_EQ(window.room(), 16 - held);
    }
}

// A directory's further groups go right behind it while it is still in the window; once it was
// let go of, so is what a worker found for it.
TEST(ReadAheadWindow, FurtherGroupsFollowTheirGroupWhileItIsInTheWindow) {
    Window window;
    fill(window, {3, 0});
    const GroupPointer listed = window.groups()[1];
    const std::vector<GroupPointer> more{std::make_shared<Group>(), std::make_shared<Group>()};
    EXPECT_EQ(window.insertBehind(listed, more, 1), 1u);
    ASSERT_EQ(window.size(), 5u);
    EXPECT_EQ(window.groups()[2], more[0]);
    EXPECT_EQ(window.groups()[3], more[1]);
    const GroupPointer gone = std::make_shared<Group>();
    EXPECT_EQ(window.insertBehind(gone, more, 1), 0u);
    EXPECT_EQ(window.size(), 5u);
}

// Stale groups are the window's first ones (a group's further groups follow it with its epoch):
// they are let go of, and those a worker may destroy go to the workers.
TEST(ReadAheadWindow, StaleGroupsAreLetGoOfFromTheFront) {
    dos::detail::Freshness freshness;
    Window window;
    std::vector<GroupPointer> groups;
    for (std::uint64_t epoch : {0, 0, 1, 1}) {
        auto group = std::make_shared<Group>();
        group->epoch = epoch;
        group->spare = true;
        groups.push_back(std::move(group));
    }
    window.append(groups, 0);
    freshness.moveOn();
    dos::detail::Recycler recycler;
    const Group* firstFresh = groups[2].get();
    groups.clear();
    window.dropStale(freshness, recycler, true);
    ASSERT_EQ(window.size(), 2u);
    EXPECT_EQ(window.groups()[0].get(), firstFresh);
    EXPECT_EQ(recycler.takeReleased().size(), 2u);
}

struct stat fileStat(dev_t device, ino_t inode) {
    struct stat info {};
    info.st_dev = device;
    info.st_ino = inode;
    return info;
}

// What a group holds is taken only while nothing has made it stale since it was handed out; a
// file this program writes is never taken again, not even from a group handed out later.
TEST(ReadAheadFreshness, WhatWasReadIsTakenUntilAWaitOrAWrite) {
    dos::detail::Freshness freshness;
    Group before;
    before.epoch = freshness.epoch();
    EXPECT_TRUE(freshness.valid(before));
    freshness.moveOn();  // a key wait
    EXPECT_FALSE(freshness.valid(before));

    dos::detail::File written;
    written.usable = true;
    written.info = fileStat(1, 10);
    dos::detail::File other;
    other.usable = true;
    other.info = fileStat(1, 11);
    Group handedOut;
    handedOut.epoch = freshness.epoch();
    EXPECT_TRUE(freshness.takeable(written));
    freshness.noteWritten(fileStat(1, 10));
    EXPECT_FALSE(freshness.valid(handedOut));
    Group later;
    later.epoch = freshness.epoch();
    EXPECT_TRUE(freshness.valid(later));
    EXPECT_FALSE(freshness.takeable(written));
    EXPECT_TRUE(freshness.takeable(other));
    dos::detail::File unread;  // not an ordinary file read whole
    unread.info = fileStat(1, 12);
    EXPECT_FALSE(freshness.takeable(unread));
    freshness.forgetWritten();
    EXPECT_TRUE(freshness.takeable(written));
}

class ReadAheadPlanner : public ::testing::Test {
  protected:
    ReadAheadPlanner() : started((dos::testing::startForTests(), 0)) {}

    // Each group planned for the hint: its kind, then its files' last names (or the names its
    // worker joins, or the pattern it lists).
    std::vector<std::string> planned(std::vector<dos::Bytes> hint, std::size_t room = 16) {
        planner.expect(std::move(hint));
        std::vector<std::string> described;
        for (const GroupPointer& group : planner.plan(room, recycler)) {
            static const char* const kinds[] = {"Run", "Listing", "Search", "Known", "Later"};
            std::string line = kinds[static_cast<int>(group->kind)];
            for (const dos::detail::File& file : group->files) {
                line += " " + file.host.substr(file.host.rfind('/') + 1);
            }
            for (std::size_t i = 0; i < group->names.size(); ++i) {
                line += " " + std::string(group->names[i]);
            }
            if (group->lists()) line += " " + group->folded;
            if (group->tree) line += " tree " + group->treeDirectory;
            described.push_back(line);
        }
        return described;
    }

    int started;
    sifter::test::TempDrive drive;
    dos::detail::Planner planner;
    dos::detail::Recycler recycler;
};

TEST_F(ReadAheadPlanner, AHintBecomesGroupsAsItsEntriesAre) {
    for (const char* name : {"D/A.TXT", "D/B.TXT", "D/C.TXT", "E/X.TXT"}) drive.write(name, "x");
    using Lines = std::vector<std::string>;
    struct Case {
        const char* name;
        std::vector<dos::Bytes> hint;
        bool listOnly;
        Lines groups;
    };
    const Case cases[] = {
        {"named files gather into a run",
         {"C:\\D\\A.TXT", "C:\\D\\B.TXT", "C:\\E\\X.TXT"},
         false,
         {"Run A.TXT B.TXT X.TXT"}},
        // The program looks such a name up itself; the run goes on.
        {"a name in no directory is left out",
         {"C:\\D\\A.TXT", "C:\\NOWHERE\\A.TXT", "C:\\D\\B.TXT"},
         false,
         {"Run A.TXT B.TXT"}},
        {"a pattern is listed, and ends a run",
         {"C:\\D\\A.TXT", "C:\\E\\*.txt", "C:\\D\\C.TXT"},
         false,
         {"Run A.TXT", "Listing *.TXT", "Run C.TXT"}},
        {"a directory to be searched",
         {"C:\\D\\*.*", "C:\\E\\*.*"},
         true,
         {"Search *.*", "Search *.*"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        planner.setMode(c.listOnly, false);
        EXPECT_EQ(planned(c.hint), c.groups);
        EXPECT_FALSE(planner.pending());
    }
}

// A run holds 16 files at most, and the window's room bounds the groups planned; the rest waits
// for the next plan, in order, none left out.
TEST_F(ReadAheadPlanner, RunsHoldSixteenFilesAndTheRoomBoundsThem) {
    std::vector<dos::Bytes> hint;
    std::vector<std::string> names;
    for (int f = 0; f < 40; ++f) {
        names.push_back("F" + std::to_string(f) + ".TXT");
        drive.write("R/" + names.back(), "x");
        hint.push_back("C:\\R\\" + names.back());
    }
    planner.expect(hint);
    std::vector<std::string> planned;
    for (int plan = 0; plan < 10 && planner.pending(); ++plan) {
        const std::vector<GroupPointer> groups = planner.plan(2, recycler);
        EXPECT_LE(groups.size(), 2u);
        for (const GroupPointer& group : groups) {
            EXPECT_LE(group->files.size(), 16u);
            EXPECT_EQ(group->paths.size(), group->files.size());
            for (const dos::detail::File& file : group->files) {
                planned.push_back(file.host.substr(file.host.rfind('/') + 1));
            }
        }
        if (plan == 0) {
            EXPECT_TRUE(planner.pending());
        }
    }
    EXPECT_EQ(planned, names);
}

// A directory the program has read already gives its files by their names, in find-first's order,
// 16 to a group; a pattern in the same directory read for a tree does not (its workers queue the
// directories below).
TEST_F(ReadAheadPlanner, ADirectoryReadBeforeGivesItsFilesByName) {
    for (int f = 0; f < 18; ++f) {
        drive.write("K/N" + std::string(f < 10 ? "0" : "") + std::to_string(f) + ".TXT", "x");
    }
    drive.write("K/OTHER.DAT", "x");
    ASSERT_EQ(dos::findFirst("C:\\K\\*.*", 0), "N00.TXT");
    const std::vector<std::string> groups = planned({"C:\\K\\*.TXT"});
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].substr(0, 22), "Known N00.TXT N01.TXT ");
    EXPECT_EQ(std::count(groups[0].begin(), groups[0].end(), ' '), 16);
    EXPECT_EQ(groups[1], "Later N16.TXT N17.TXT");
    planner.setMode(true, true);
    EXPECT_EQ(planned({"C:\\K\\*.*"}), (std::vector<std::string>{"Search *.* tree C:\\K\\"}));
}

}  // namespace
