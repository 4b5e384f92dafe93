#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "text/line_index.h"
#include "text/line_store.h"
#include "unit/heap/fresh_heap.h"

namespace {

// Lists from a fresh heap with an index of their own, built and changed only
// through the line store.
class LineIndexTest : public FreshHeap {};

std::vector<LineNode*> walk(const LineNode* first) {
    std::vector<LineNode*> lines;
    for (const LineNode* line = first; line; line = line->next) lines.push_back(const_cast<LineNode*>(line));
    return lines;
}

LineNode* newList(int32_t count) {
    LineNode* first = createLine(nullptr, 0);
    for (LineNode* last = first; count > 1; --count) last = createLine(last, 0);
    return first;
}

// What the index holds of the list is what walking it finds: its end and
// count, every line at its index, and sections that cover the list in order,
// each within its bounds, no two neighbours small enough to be one.
void expectIndexMatchesWalk(const LineNode* first, const std::string& what) {
    std::vector<LineNode*> lines = walk(first);
    LineNode* last = nullptr;
    int32_t count = -1;
    ASSERT_TRUE(indexedListEnd(first, &last, &count)) << what;
    ASSERT_EQ(count, int32_t(lines.size())) << what;
    EXPECT_EQ(last, lines.back()) << what;
    for (int32_t i = 0; i < count; ++i) ASSERT_EQ(indexedLine(first, i), lines[size_t(i)]) << what << ", line " << i;

    const LineIndex& x = lineIndexState;
    int32_t s = -1;
    for (int32_t l = 0; l < x.listRoom; ++l)
        if (x.lists[l].first == first) s = x.lists[l].firstSection;
    int32_t covered = 0, before = -1;
    for (; s != -1; before = s, s = x.sections[s].next) {
        const LineSection& section = x.sections[s];
        ASSERT_EQ(section.prev, before) << what;
        ASSERT_LT(covered, count) << what;
        EXPECT_EQ(section.head, lines[size_t(covered)]) << what << ", section at line " << covered;
        EXPECT_GE(section.count, 1) << what;
        EXPECT_LE(section.count, mostSectionLines) << what;
        if (before != -1) {
            EXPECT_GT(x.sections[before].count + section.count, fewSectionLines) << what << ", at line " << covered;
        }
        covered += section.count;
    }
    EXPECT_EQ(covered, count) << what;
}

}  // namespace

TEST_F(LineIndexTest, EveryChangeKeepsTheIndexAsTheWalkFindsTheList) {
    // Random changes in three lists at once, anywhere in them: single lines
    // and runs created, lines deleted (the first and the last among them),
    // a list freed and made again.
    std::mt19937 random(25);
    std::vector<LineNode*> firsts = {newList(1), newList(700), newList(3000)};
    auto pick = [&](size_t list) {
        std::vector<LineNode*> lines = walk(firsts[list]);
        return lines[random() % lines.size()];
    };
    for (int step = 0; step < 3000; ++step) {
        size_t list = random() % firsts.size();
        switch (random() % 8) {
        case 0:
        case 1:
        case 2: createLine(pick(list), 0); break;
        case 3: {
            int32_t lengths[600] = {};
            std::vector<LineNode*> made(600);
            createLines(pick(list), lengths, int32_t(1 + random() % 600), made.data());
            break;
        }
        case 4:
        case 5:
        case 6: {
            int count = int(1 + random() % 200);
            LineNode* line = pick(list);
            for (int k = 0; k < count && line; ++k) line = deleteLine(line);
            break;
        }
        default:
            if (random() % 20 == 0) {
                freeLines(firsts[list]);
                firsts[list] = newList(int32_t(1 + random() % 2000));
            }
        }
        if (step % 50 == 0 || step > 2950) {
            for (size_t l = 0; l < firsts.size(); ++l)
                expectIndexMatchesWalk(firsts[l], "step " + std::to_string(step) + ", list " + std::to_string(l));
            if (HasFatalFailure()) return;
        }
    }
}

TEST_F(LineIndexTest, DeletingDownAListOrUpItLeavesItIndexed) {
    // As a block of lines is deleted: line after line from one place on, and
    // the first line again and again (the second line moves into it).
    struct Case {
        const char* what;
        int32_t from;
    } cases[] = {{"from the middle down", 1000}, {"from the first line", 0}, {"from the second line", 1}};
    for (const Case& c : cases) {
        LineNode* first = newList(4000);
        LineNode* line = walk(first)[size_t(c.from)];
        for (int k = 0; k < 2500 && line; ++k) line = deleteLine(line);
        expectIndexMatchesWalk(first, c.what);
        freeLines(first);
    }
}

TEST_F(LineIndexTest, AnyLineIsFoundInBoundedStepsHoweverLongTheList) {
    LineNode* first = newList(200000);
    std::vector<LineNode*> lines = walk(first);
    std::mt19937 random(5);
    for (int k = 0; k < 3000; ++k) createLine(lines[random() % 150000], 0);  // splits some sections
    lines = walk(first);
    uint64_t most = 0;
    for (int32_t i = 0; i < int32_t(lines.size()); i += 997) {
        uint64_t before = lineLinkSteps;
        ASSERT_EQ(indexedLine(first, i), lines[size_t(i)]);
        most = std::max(most, lineLinkSteps - before);
    }
    EXPECT_LE(most, uint64_t(mostSectionLines / 2 + 1));
    uint64_t before = lineLinkSteps;
    createLine(lines[123457], 0);
    deleteLine(lines[98765]);
    EXPECT_LE(lineLinkSteps - before, uint64_t(2 * (mostSectionLines + 1) + sectionLines)) << "the walks back and a split";
}

TEST_F(LineIndexTest, AGivenUpIndexKnowsNoListAndTheLinesStayAsTheyWere) {
    LineNode* first = newList(1000);
    giveUpLineIndex();
    createLine(first, 0);
    deleteLine(walk(first)[500]);
    LineNode* last = nullptr;
    int32_t count = 0;
    EXPECT_FALSE(indexedListEnd(first, &last, &count));
    EXPECT_EQ(indexedLine(first, 10), nullptr);
    EXPECT_EQ(walk(first).size(), 1000u);
    LineNode* later = newList(10);
    EXPECT_FALSE(indexedListEnd(later, &last, &count)) << "nor lists made after";
    freeLines(later);
}
