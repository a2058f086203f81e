// The planner: hints in, groups out. The program's thread alone; a plain object, tested without
// threads.
//
// Hints come from one place above the platform, targets/read_hints.h: a cursor over the list being
// read (a search file's entries, the walk's levels) names its next lines every so many, and a
// pattern searched by itself names itself (dos::expectReads, dos::expectSearches); the companion's
// list names its tree once (dos::expectTreeSearches). A hint is a list of DOS names, which the
// planner resolves into groups as the window has room for them:
// - a run of named files, up to kGroupFiles;
// - a pattern's directory to list and its first files (Listing), a large directory's further
//   files following as groups of their own (Later), which the worker that lists it adds;
// - a pattern whose directory the program has read already (Known): only its files, by their host
//   names, which the worker joins to the directory and an open of one compares by name; its worker
//   also stats the directory, for the program's check that what it keeps still stands;
// - a directory to list for a find-first (Search); a tree's queues the directories below it that
//   the list enters, in the order the list takes them.
// An entry whose host path an open would not try first (another spelling, a name the host cannot
// hold, a directory not reached) is left to the program.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos.h"
#include "platform/pipeline/group.h"
#include "platform/pipeline/recycler.h"

namespace dos::detail {

// The host path an open of a named file tries first; false when the open would look it up in
// full (another spelling, a name the host cannot hold) or its directory cannot be reached. For a
// pattern, its host directory with a '/' in *host and the pattern upper-cased in *pattern. The
// host directory of its drive in *root, when asked for.
bool resolve(const Bytes& path, std::string* host, Bytes* pattern, std::string* root = nullptr);

class Planner {
  public:
    // What the program expects and is not handed out yet, and how it is to be read.
    struct Hints {
        std::vector<Bytes> expected;
        std::size_t next = 0;
        bool listOnly = false;  // the entries expected are directories to be searched
        bool tree = false;      // those of a tree, whose workers queue the ones below
    };

    // Whether entries expected wait to be handed out.
    bool pending() const { return hints_.next < hints_.expected.size(); }
    bool listOnly() const { return hints_.listOnly; }
    bool tree() const { return hints_.tree; }

    // The entries expected from now on (replacing those not handed out yet), and how.
    void expect(std::vector<Bytes> paths) {
        hints_.expected = std::move(paths);
        hints_.next = 0;
    }
    void setMode(bool listOnly, bool tree) {
        hints_.listOnly = listOnly;
        hints_.tree = tree;
    }
    void clear() {
        hints_.expected.clear();
        hints_.next = 0;
    }

    // The groups for the next entries expected, at most `room` of them, made from the recycler's.
    // They are not stamped yet (epoch, spare).
    std::vector<GroupPointer> plan(std::size_t room, Recycler& recycler);

    // Takes the hints aside for a nested run, which begins with none but the same way of reading
    // (and no tree); putBack gives them back.
    Hints setAside();
    void putBack(Hints hints) { hints_ = std::move(hints); }

  private:
    // The groups of a pattern whose directory the program has read already, added to groups.
    void addKnownGroups(std::vector<GroupPointer>& groups, Recycler& recycler, Bytes path,
                        const std::string& directory);

    Hints hints_;
    std::vector<std::string_view> names_;       // a kept directory's host names, room kept
    std::string root_;                          // the drive's host directory of the last entry
    std::shared_ptr<const std::string> drive_;  // the same, shared by the groups on that drive
};

}  // namespace dos::detail
