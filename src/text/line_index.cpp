/*
 * Finds a line by its number, and a list's end and length, without walking the whole linked list.
 * Each list is cut into sections, runs of neighbouring lines known by their first line and a
 * count; a hash table leads from such a head to its section. The line store reports lines that
 * come and go, and sections are split or joined to keep their size in bounds. The last place
 * touched is remembered as a hint, which must name a line and the section it really lies in. If
 * memory runs out, the index is dropped as a whole and its lookups report failure.
 */
#include "text/line_index.h"

#include <cstring>

#include "heap/heap.h"

uint64_t lineLinkSteps;
LineIndex lineIndexState;

namespace {

constexpr int32_t none = -1;
// Room for the sections of a file of some 100 000 lines from the start:
// growing the tables while it loads would cost more.
constexpr int32_t firstSectionRoom = 512;
constexpr uint32_t firstSlotCount = 1024;
constexpr int32_t firstListRoom = 16;

// Sections are named by index because growing the table can move it: a reference from here must
// not be used after a call to newSection.
LineSection& sectionAt(int32_t s) { return lineIndexState.sections[s]; }
LineList& listOf(int32_t s) { return lineIndexState.lists[lineIndexState.sections[s].list]; }

void hint(const LineNode* line, int32_t section) {
    lineIndexState.hintLine = line;
    lineIndexState.hintSection = section;
}

// --- the sections by their first lines ---

uint32_t homeSlot(const LineNode* line) {
    uint64_t mixed = (reinterpret_cast<uintptr_t>(line) >> 2) * 0x9E3779B97F4A7C15u;
    return static_cast<uint32_t>(mixed >> (64 - lineIndexState.slotBits));
}

uint32_t nextSlot(uint32_t slot) { return (slot + 1) & (lineIndexState.slotCount - 1); }

int32_t sectionHeadedBy(const LineNode* line) {
    // With no heads there may be no table either, and homeSlot would then shift by 64, which is
    // undefined.
    if (!lineIndexState.heads) return none;
    for (uint32_t slot = homeSlot(line);; slot = nextSlot(slot)) {
        const HeadSlot& entry = lineIndexState.slots[slot];
        if (!entry.head) return none;
        if (entry.head == line) return entry.section;
    }
}

void place(const LineNode* head, int32_t section) {
    uint32_t slot = homeSlot(head);
    while (lineIndexState.slots[slot].head) slot = nextSlot(slot);
    lineIndexState.slots[slot] = HeadSlot{head, section};
    ++lineIndexState.heads;
}

bool roomForOneMoreHead() {
    LineIndex& x = lineIndexState;
    // 1024 slots take 512 heads, the same number as firstSectionRoom; the 513th doubles the table.
    if ((x.heads + 1) * 2 <= x.slotCount) return true;
    uint32_t grown = x.slotCount ? x.slotCount * 2 : firstSlotCount;
    auto* slots = static_cast<HeadSlot*>(memAlloc(grown * static_cast<uint32_t>(sizeof(HeadSlot))));
    if (!slots) return false;
    std::memset(slots, 0, grown * sizeof(HeadSlot));
    HeadSlot* old = x.slots;
    uint32_t oldCount = x.slotCount;
    x.slots = slots;
    x.slotCount = grown;
    x.slotBits = static_cast<uint8_t>(__builtin_ctz(grown));
    x.heads = 0;
    for (uint32_t slot = 0; slot < oldCount; ++slot)
        if (old[slot].head) place(old[slot].head, old[slot].section);
    memFree(old);
    return true;
}

// The entries after the slot that would no longer be found move back.
void removeHead(const LineNode* head) {
    // The head must be in the table: the search below has no stop at an empty slot and would not
    // end for an unknown line.
    LineIndex& x = lineIndexState;
    uint32_t slot = homeSlot(head);
    while (x.slots[slot].head != head) slot = nextSlot(slot);
    x.slots[slot] = HeadSlot{};
    for (uint32_t hole = slot, at = nextSlot(slot); x.slots[at].head; at = nextSlot(at)) {
        uint32_t home = homeSlot(x.slots[at].head);
        bool reachable = hole <= at ? (home <= hole || home > at) : (home <= hole && home > at);
        if (!reachable) continue;
        x.slots[hole] = x.slots[at];
        x.slots[at] = HeadSlot{};
        hole = at;
    }
    --x.heads;
}

// Never needs more room: one head goes before the other comes.
void moveHead(int32_t s, LineNode* head) {
    removeHead(sectionAt(s).head);
    place(head, s);
    sectionAt(s).head = head;
}

// --- records ---

template <typename Record>
bool grow(Record** records, int32_t* room, int32_t firstRoom) {
    int32_t grown = *room ? *room * 2 : firstRoom;
    auto* bigger = static_cast<Record*>(memRealloc(*records, static_cast<uint32_t>(grown) * sizeof(Record)));
    if (!bigger) return false;
    *records = bigger;
    *room = grown;
    return true;
}

// A section of the list, linked into nothing yet; none when the heap has no room.
int32_t newSection(LineNode* head, int32_t count, int32_t list) {
    LineIndex& x = lineIndexState;
    if (x.freeSection == none) {
        int32_t old = x.sectionRoom;
        if (!grow(&x.sections, &x.sectionRoom, firstSectionRoom)) return none;
        // Going from the top down chains the new records in rising order: after the first growth
        // the chain starts at section 0 and ends at 511.
        for (int32_t s = x.sectionRoom - 1; s >= old; --s) {
            x.sections[s] = LineSection{nullptr, 0, none, x.freeSection, none};
            x.freeSection = s;
        }
    }
    // Room for the head is secured before a record leaves the free chain, so a failure here loses
    // no section.
    if (!roomForOneMoreHead()) return none;
    int32_t s = x.freeSection;
    x.freeSection = x.sections[s].next;
    x.sections[s] = LineSection{head, count, list, none, none};
    place(head, s);
    return s;
}

// A linked section must be unlinked first, or have its next read, since clearing the record turns
// next into the free chain's link.
void freeSection(int32_t s) {
    removeHead(sectionAt(s).head);
    sectionAt(s) = LineSection{nullptr, 0, none, lineIndexState.freeSection, none};
    lineIndexState.freeSection = s;
    if (lineIndexState.hintSection == s) hint(nullptr, none);
}

void linkBelow(int32_t s, int32_t added) {
    LineSection& above = sectionAt(s);
    LineSection& below = sectionAt(added);
    below.prev = s;
    below.next = above.next;
    if (above.next != none) sectionAt(above.next).prev = added;
    else listOf(s).lastSection = added;
    above.next = added;
}

void unlinkSection(int32_t s) {
    const LineSection& section = sectionAt(s);
    LineList& list = listOf(s);
    if (section.prev != none) sectionAt(section.prev).next = section.next;
    else list.firstSection = section.next;
    if (section.next != none) sectionAt(section.next).prev = section.prev;
    else list.lastSection = section.prev;
}

int32_t newList(LineNode* first) {
    LineIndex& x = lineIndexState;
    if (x.freeList == none) {
        int32_t old = x.listRoom;
        if (!grow(&x.lists, &x.listRoom, firstListRoom)) return none;
        for (int32_t l = x.listRoom - 1; l >= old; --l) {
            x.lists[l] = LineList{nullptr, nullptr, 0, x.freeList, none};
            x.freeList = l;
        }
    }
    int32_t l = x.freeList;
    // The section starts with a count of 0 although it has a head; appendAtEnd then counts that
    // first line with the rest. The list record leaves its free chain only after the section has
    // been made.
    int32_t s = newSection(first, 0, l);
    if (s == none) return none;
    x.freeList = x.lists[l].firstSection;
    x.lists[l] = LineList{first, first, 0, s, s};
    return l;
}

// --- where a line stands ---

// The section of a line: the hint's, or that of the first head above it;
// none for a list the index does not know (one made while it was given up).
// No section holds more than mostSectionLines, so the walk stops there.
int32_t sectionOf(const LineNode* line) {
    if (lineIndexState.givenUp) return none;
    int32_t steps = 0;
    // Going up, the first head or hint met settles the section, because no other section can begin
    // between it and the line. The hint is therefore as good as a head, provided it is kept right.
    for (; line && steps <= mostSectionLines; line = line->prev, ++steps) {
        if (line == lineIndexState.hintLine) break;
        int32_t s = sectionHeadedBy(line);
        if (s != none) {
            lineLinkSteps += static_cast<uint64_t>(steps);
            return s;
        }
    }
    lineLinkSteps += static_cast<uint64_t>(steps);
    return line && line == lineIndexState.hintLine ? lineIndexState.hintSection : none;
}

const LineNode* stepDown(const LineNode* line, int32_t steps) {
    lineLinkSteps += static_cast<uint64_t>(steps);
    for (; steps > 0; --steps) line = line->next;
    return line;
}

const LineNode* stepUp(const LineNode* line, int32_t steps) {
    lineLinkSteps += static_cast<uint64_t>(steps);
    for (; steps > 0; --steps) line = line->prev;
    return line;
}

// The section's lines from the sectionLines-th on become a section of their
// own below it; that section, or none once the index has given up.
int32_t splitSection(int32_t s) {
    const LineNode* hinted = lineIndexState.hintSection == s ? lineIndexState.hintLine : nullptr;
    bool hintStays = false;
    const LineNode* line = sectionAt(s).head;
    // The walk finds the line that will head the new section and notes whether the hinted line is
    // among those that stay. If it is not, the hint has to move to the new section with its line.
    for (int32_t k = 0; k < sectionLines; ++k, line = line->next) hintStays |= line == hinted;
    lineLinkSteps += sectionLines;
    int32_t added = newSection(const_cast<LineNode*>(line), sectionAt(s).count - sectionLines, sectionAt(s).list);
    if (added == none) {
        giveUpLineIndex();
        return none;
    }
    sectionAt(s).count = sectionLines;
    linkBelow(s, added);
    if (hinted && !hintStays) lineIndexState.hintSection = added;
    return added;
}

// The lines of the section below join the one above it.
void joinBelowInto(int32_t above) {
    int32_t below = sectionAt(above).next;
    sectionAt(above).count += sectionAt(below).count;
    // This goes before freeSection, which would otherwise throw away a hint that is still good for
    // the joined section.
    if (lineIndexState.hintSection == below) lineIndexState.hintSection = above;
    unlinkSection(below);
    freeSection(below);
}

// The section below is tried first, then the one above. If either join would pass
// mostSectionLines, the section stays small, since sectionOf gives up its walk beyond that size.
void joinSmallSection(int32_t s) {
    const LineSection& section = sectionAt(s);
    if (section.next != none && section.count + sectionAt(section.next).count <= mostSectionLines)
        joinBelowInto(s);
    else if (section.prev != none && sectionAt(section.prev).count + section.count <= mostSectionLines)
        joinBelowInto(section.prev);
}

void appendAtEnd(int32_t l, LineNode* const* lines, int32_t count) {
    int32_t last = lineIndexState.lists[l].lastSection;
    // Inserts can leave the last section with more than sectionLines, which makes this negative,
    // hence the clamp to 0 below. With 10 places left and 25 new lines, 10 fill the section and
    // lines[10] heads a new one of 15.
    int32_t taken = sectionLines - sectionAt(last).count;
    if (taken > count) taken = count;
    if (taken < 0) taken = 0;
    sectionAt(last).count += taken;
    while (taken < count) {
        int32_t part = count - taken < sectionLines ? count - taken : sectionLines;
        int32_t added = newSection(lines[taken], part, l);
        if (added == none) {
            giveUpLineIndex();
            return;
        }
        linkBelow(last, added);
        last = added;
        taken += part;
    }
    LineList& list = lineIndexState.lists[l];
    list.last = lines[count - 1];
    list.lineCount += count;
    hint(lines[count - 1], last);
}

}  // namespace

// A null after starts a new list with lines[0] as its first line. For an insert the lines must
// already be linked in, because a split follows their next links. Lines added to a list the index
// does not know are ignored.
void indexNewLines(const LineNode* after, LineNode* const* lines, int32_t count) {
    if (lineIndexState.givenUp || count <= 0) return;
    if (!after) {
        int32_t l = newList(lines[0]);
        if (l == none) giveUpLineIndex();
        else appendAtEnd(l, lines, count);
        return;
    }
    int32_t s = after == lineIndexState.hintLine ? lineIndexState.hintSection : sectionOf(after);
    if (s == none) return;
    int32_t l = sectionAt(s).list;
    LineList& list = lineIndexState.lists[l];
    if (after == list.last) {
        // Loading: most batches fit in the last section.
        LineSection& last = sectionAt(list.lastSection);
        if (last.count + count > sectionLines) {
            appendAtEnd(l, lines, count);
            return;
        }
        last.count += count;
        list.lineCount += count;
        list.last = lines[count - 1];
        hint(lines[count - 1], list.lastSection);
        return;
    }
    sectionAt(s).count += count;
    list.lineCount += count;
    // The hint is set before the splits so that splitSection can carry it along. Each turn cuts
    // sectionLines off the front and goes on with the remainder until that is small enough.
    hint(lines[count - 1], s);
    for (int32_t part = s; part != none && sectionAt(part).count > mostSectionLines;) part = splitSection(part);
}

// Must be called while the line's own prev and next still point to its neighbours: they lead to
// its section, supply the new head or last line, and give the hint a line that stays.
void indexLineLeaving(const LineNode* line) {
    int32_t s = sectionOf(line);
    if (s == none) return;
    LineSection& section = sectionAt(s);
    LineList& list = listOf(s);
    --section.count;
    --list.lineCount;
    if (line == list.last) list.last = line->prev;
    if (line != section.head) {
        hint(line->prev, s);
    } else if (section.count == 0) {
        int32_t above = section.prev;
        unlinkSection(s);
        freeSection(s);
        hint(line->prev, above);
        return;
    } else {
        // The section still has lines, so the next one belongs to it and can take over as head.
        moveHead(s, line->next);
        hint(line->next, s);
    }
    if (sectionAt(s).count < fewSectionLines) joinSmallSection(s);
}

// Works from the heads' addresses and the section records without reading a line. Anything but the
// first line of an indexed list is ignored.
void indexListLeaving(const LineNode* first) {
    if (lineIndexState.givenUp) return;
    int32_t s = sectionHeadedBy(first);
    if (s == none || sectionAt(s).prev != none) return;
    int32_t l = sectionAt(s).list;
    while (s != none) {
        int32_t next = sectionAt(s).next;
        freeSection(s);
        s = next;
    }
    lineIndexState.lists[l] = LineList{nullptr, nullptr, 0, lineIndexState.freeList, none};
    lineIndexState.freeList = l;
}

// On false the outputs are untouched and the caller has to find the end in another way.
bool indexedListEnd(const LineNode* first, LineNode** last, int32_t* lineCount) {
    if (lineIndexState.givenUp) return false;
    int32_t s = sectionHeadedBy(first);
    if (s == none || sectionAt(s).prev != none) return false;
    const LineList& list = listOf(s);
    *last = list.last;
    *lineCount = list.lineCount;
    return true;
}

// Along the sections from the nearer end of the list, then inside the
// section from the nearer of its ends.
LineNode* indexedLine(const LineNode* first, int32_t index) {
    // The index must lie from 0 to lineCount - 1. Take sections of 100, 100 and 50 lines and index
    // 180: 180 is not below 125, so the search starts at the end with start 200 and goes back once
    // to 100. The offset is 80, more than half of 100, so the line is reached from the section's
    // last line by 100 - 1 - 80 = 19 steps up.
    if (lineIndexState.givenUp) return nullptr;
    int32_t s = sectionHeadedBy(first);
    if (s == none || sectionAt(s).prev != none) return nullptr;
    const LineList& list = listOf(s);
    int32_t start = 0;
    if (index < list.lineCount / 2) {
        while (start + sectionAt(s).count <= index) {
            start += sectionAt(s).count;
            s = sectionAt(s).next;
        }
    } else {
        s = list.lastSection;
        start = list.lineCount - sectionAt(s).count;
        while (start > index) {
            s = sectionAt(s).prev;
            start -= sectionAt(s).count;
        }
    }
    const LineSection& section = sectionAt(s);
    int32_t offset = index - start;
    const LineNode* line;
    if (offset <= section.count / 2) {
        line = stepDown(section.head, offset);
    } else {
        // Sections do not record their last line; it is the one above the next section's head, or
        // the list's last.
        const LineNode* lastOfSection = section.next != none ? stepUp(sectionAt(section.next).head, 1) : list.last;
        line = stepUp(lastOfSection, section.count - 1 - offset);
    }
    hint(line, s);
    return const_cast<LineNode*>(line);
}

// A partly updated index would give wrong lines, so everything is freed at once. The givenUp mark
// stays set until resetLineIndex, and until then new lines are not indexed and lookups fail.
void giveUpLineIndex() {
    LineIndex& x = lineIndexState;
    memFree(x.sections);
    memFree(x.lists);
    memFree(x.slots);
    x = LineIndex{};
    x.givenUp = 0xFF;
}

void resetLineIndex() {
    lineIndexState = LineIndex{};
    lineLinkSteps = 0;
}
