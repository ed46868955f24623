// Frames cut into fragments and put together again, with the fragments that
// must change nothing.
#include "ocumo/fragments.h"

#include "support/runtime_errors.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

namespace dg = ocumo::datagram;

QByteArray frameOf(int size) {
    QByteArray f(size, '\0');
    for (int i = 0; i < size; ++i) f[i] = static_cast<char>(i * 7 + i / 251);
    return f;
}

struct CutCase {
    int length;
    std::vector<int> sizes;
};

class FrameCut : public ::testing::TestWithParam<CutCase> {};

TEST_P(FrameCut, PartsOf1350BytesAndTheRest) {
    const QByteArray frame = frameOf(GetParam().length);
    const std::vector<QByteArray> parts = ocumo::cutFrame(9, "alice", frame);
    ASSERT_EQ(parts.size(), GetParam().sizes.size());
    QByteArray joined;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const auto f = dg::parseFragment(parts[i]);
        ASSERT_TRUE(f);
        EXPECT_EQ(f->frameNumber, 9);
        EXPECT_EQ(f->partTotal, static_cast<int>(parts.size()));
        EXPECT_EQ(f->partNumber, static_cast<int>(i) + 1);
        EXPECT_EQ(f->payload.size(), GetParam().sizes[i]);
        EXPECT_EQ(parts[i].size(), dg::kFragmentHeader + GetParam().sizes[i]);
        joined += f->payload;
    }
    EXPECT_EQ(joined, frame);
}

INSTANTIATE_TEST_SUITE_P(Sizes, FrameCut,
                         ::testing::Values(CutCase{0, {}}, CutCase{1, {1}}, CutCase{1350, {1350}},
                                           CutCase{1351, {1350, 1}}, CutCase{2700, {1350, 1350}},
                                           CutCase{3000, {1350, 1350, 300}}),
                         [](const testing::TestParamInfo<CutCase>& info) {
                             return "bytes_" + std::to_string(info.param.length);
                         });

TEST(FrameCut, MoreThan255PartsFailWithOverflow) {
    EXPECT_EQ(ocumo::cutFrame(1, "a", frameOf(255 * 1350)).size(), 255u);
    EXPECT_EQ(fakes::errorOf([] { ocumo::cutFrame(1, "a", frameOf(255 * 1350 + 1)); }), rt::kOverflow);
}

dg::Fragment piece(int frame, int total, int part, QByteArray payload) {
    return dg::Fragment{static_cast<rt::Integer>(frame), total, part, QStringLiteral("alice"), std::move(payload)};
}

// Feeds fragments; returns the frames they complete.
std::vector<QByteArray> feed(ocumo::FrameParts& parts, const std::vector<dg::Fragment>& fragments) {
    std::vector<QByteArray> out;
    for (const dg::Fragment& f : fragments) {
        if (auto frame = parts.take(f)) out.push_back(*frame);
    }
    return out;
}

struct ReassemblyCase {
    const char* name;
    std::vector<dg::Fragment> fragments;
    std::vector<QByteArray> frames;
};

class Reassembly : public ::testing::TestWithParam<ReassemblyCase> {};

TEST_P(Reassembly, GivesTheCompletedFrames) {
    ocumo::FrameParts parts;
    EXPECT_EQ(feed(parts, GetParam().fragments), GetParam().frames);
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, Reassembly,
    ::testing::Values(
        ReassemblyCase{"InOrder", {piece(1, 3, 1, "ab"), piece(1, 3, 2, "cd"), piece(1, 3, 3, "e")}, {"abcde"}},
        ReassemblyCase{"AnyOrder", {piece(1, 3, 3, "e"), piece(1, 3, 1, "ab"), piece(1, 3, 2, "cd")}, {"abcde"}},
        ReassemblyCase{"OneFragmentAtOnce", {piece(4, 1, 1, "whole")}, {"whole"}},
        // A repeated part is not counted twice: the frame waits for its real last part.
        ReassemblyCase{"RepeatedPart",
                       {piece(1, 3, 1, "ab"), piece(1, 3, 1, "ab"), piece(1, 3, 3, "e"), piece(1, 3, 2, "cd")},
                       {"abcde"}},
        ReassemblyCase{"CompleteOnlyOnce",
                       {piece(1, 2, 1, "ab"), piece(1, 2, 2, "c"), piece(1, 2, 2, "c"), piece(1, 2, 1, "ab")},
                       {"abc"}},
        ReassemblyCase{"OlderFrameDropped", {piece(5, 1, 1, "new"), piece(4, 1, 1, "old")}, {"new"}},
        // The sender's count goes round after 32767: a fall by more than half the
        // range is newer, by half or less older; a fall to 1 by more than three
        // frames is a count begun afresh, by three a straggler.
        ReassemblyCase{"CountGoesRound",
                       {piece(32767, 2, 1, "a"), piece(32767, 2, 2, "b"), piece(1, 2, 2, "d"), piece(1, 2, 1, "c"),
                        piece(2, 1, 1, "e")},
                       {"ab", "cd", "e"}},
        ReassemblyCase{"FallByMoreThanHalfIsNewer", {piece(20000, 1, 1, "a"), piece(3615, 1, 1, "b")}, {"a", "b"}},
        ReassemblyCase{"FallByHalfIsOlder", {piece(20000, 1, 1, "a"), piece(3616, 2, 1, "b")}, {"a"}},
        ReassemblyCase{"CountBegunAfresh",
                       {piece(900, 1, 1, "a"), piece(1, 2, 1, "b"), piece(1, 2, 2, "c"), piece(2, 1, 1, "d")},
                       {"a", "bc", "d"}},
        ReassemblyCase{"StragglerOfTheFirstFrame", {piece(4, 1, 1, "a"), piece(1, 1, 1, "late")}, {"a"}},
        ReassemblyCase{"NewerFrameAbandonsTheOneInProgress",
                       {piece(1, 2, 1, "ab"), piece(2, 2, 2, "Y"), piece(1, 2, 2, "c"), piece(2, 2, 1, "X")},
                       {"XY"}},
        ReassemblyCase{"NewerSingleFrameEndsTheOneInProgress",
                       {piece(1, 2, 1, "ab"), piece(2, 1, 1, "Z"), piece(1, 2, 2, "c"), piece(2, 2, 2, "q")},
                       {"Z"}},
        ReassemblyCase{"PartTotalZero", {piece(1, 0, 0, "ab"), piece(1, 0, 1, "ab")}, {}},
        ReassemblyCase{"PartOutsideTheFrame",
                       {piece(1, 2, 0, "zz"), piece(1, 2, 3, "zz"), piece(1, 2, 1, "ab"), piece(1, 2, 3, "zz"),
                        piece(1, 2, 2, "c")},
                       {"abc"}},
        ReassemblyCase{
            "PartTotalChangedMidFrame", {piece(1, 2, 1, "ab"), piece(1, 3, 3, "zz"), piece(1, 2, 2, "c")}, {"abc"}},
        ReassemblyCase{"EmptyFramesNeverRaised", {piece(1, 1, 1, ""), piece(2, 2, 1, ""), piece(2, 2, 2, "")}, {}},
        // Parts above 20 are never stored, so such a frame never completes.
        ReassemblyCase{"MoreThanTwentyParts", {piece(1, 21, 1, "a"), piece(1, 21, 21, "b"), piece(1, 21, 2, "c")}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Reassembly, ResetForgetsTheNewestNumber) {
    ocumo::FrameParts parts;
    EXPECT_TRUE(parts.take(piece(9, 1, 1, "a")));
    EXPECT_FALSE(parts.take(piece(3, 1, 1, "b")));
    parts.reset();
    EXPECT_TRUE(parts.take(piece(3, 1, 1, "b")));
}

TEST(Reassembly, TwentyPartFrameCompletes) {
    ocumo::FrameParts parts;
    const QByteArray frame = frameOf(20 * 1350);
    std::vector<QByteArray> got;
    for (const QByteArray& d : ocumo::cutFrame(1, "alice", frame)) {
        if (auto f = parts.take(*dg::parseFragment(d))) got.push_back(*f);
    }
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], frame);
}

} // namespace
