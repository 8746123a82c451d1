// What reaches the sink: everything before a failing action, flushed; the
// sink's own errors alone; large texts unchanged; and one template rendered
// by several threads at once.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "sample_model.h"

namespace tmpl::sample {
namespace {

// Keeps what it is given; can be told to fail writes or flushes.
class RecordingSink : public Sink {
 public:
  base::Status write(std::string_view bytes) override {
    if (fail_writes_) return base::Error{"write /out/node.yaml: no space left on device"};
    text_.append(bytes);
    return {};
  }
  base::Status flush() override {
    ++flushes_;
    if (fail_flush_) return base::Error{"write /out/node.yaml: input/output error"};
    return {};
  }

  bool fail_writes_ = false;
  bool fail_flush_ = false;
  std::string text_;
  int flushes_ = 0;
};

Template load_text(const std::string& text) {
  base::Result<Template> loaded = parse("t.tmpl", text);
  EXPECT_TRUE(loaded.ok()) << loaded.error().text;
  return std::move(loaded).value();
}

TEST(OutputTest, SuccessFlushesOnce) {
  RecordingSink sink;
  ASSERT_TRUE(render(load_text("a{{.Client}}b"), model(), sink).ok());
  EXPECT_EQ(sink.text_, "acb");
  EXPECT_EQ(sink.flushes_, 1);
}

TEST(OutputTest, FailureKeepsWhatCameBeforeAndFlushes) {
  RecordingSink sink;
  base::Status status =
      render(load_text("{{range .SbcData}}{{.Idx}} {{end}}{{.Nope}}after"), model(), sink);
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(sink.text_, "1 2 ");
  EXPECT_EQ(sink.flushes_, 1);
}

TEST(OutputTest, WriteErrorIsReturnedAlone) {
  RecordingSink sink;
  sink.fail_writes_ = true;
  base::Status status = render(load_text("text {{.Client}}"), model(), sink);
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().text, "write /out/node.yaml: no space left on device");
}

// Text reached before a failing action is written before that action runs,
// so a write of it that fails is the first failure; the engine holds text
// back for speed, and must still give the write error and not the later one.
TEST(OutputTest, WriteErrorOfEarlierTextComesBeforeTheFailingAction) {
  for (const bool fail_flush : {false, true}) {
    SCOPED_TRACE(fail_flush ? "the sink's flush fails" : "the sink's write fails");
    RecordingSink sink;
    sink.fail_writes_ = !fail_flush;
    sink.fail_flush_ = fail_flush;
    base::Status status = render(load_text("text {{.Nope}}"), model(), sink);
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().text, fail_flush ? "write /out/node.yaml: input/output error"
                                              : "write /out/node.yaml: no space left on device");
  }
}

TEST(OutputTest, FailingActionBeforeAnyTextIsReportedWhenTheSinkFails) {
  RecordingSink sink;
  sink.fail_writes_ = true;
  base::Status status = render(load_text("{{.Nope}}text"), model(), sink);
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().text,
            "template: t.tmpl:1:2: executing \"t.tmpl\" at <.Nope>: can't evaluate field Nope in "
            "type psapData");
}

TEST(OutputTest, FlushErrorIsReturnedAlone) {
  RecordingSink sink;
  sink.fail_flush_ = true;
  base::Status status = render(load_text("text"), model(), sink);
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().text, "write /out/node.yaml: input/output error");
}

TEST(OutputTest, LargeTextsAndManyValuesArriveInOrder) {
  std::string big(200000, 'x');
  big[777] = '\n';
  std::string text = big + "{{range .SbcData}}{{.Hostname}};{{end}}" + big;
  std::string expected = big + "sbc0-p.c.d;sbc1-p.c.d;" + big;
  for (int i = 0; i < 5000; ++i) {
    text += "{{.Inc " + std::to_string(i) + "}},";
    expected += std::to_string(i + 1) + ",";
  }
  RecordingSink sink;
  ASSERT_TRUE(render(load_text(text), model(), sink).ok());
  EXPECT_EQ(sink.text_, expected);
}

// Pieces of template text of every short length, many times over (across
// the buffer's flushes) and at the very end of the template, where fewer
// bytes follow them than a short piece is copied with.
TEST(OutputTest, ShortTextPiecesArriveWhole) {
  std::string text;
  std::string expected;
  for (std::size_t round = 0; round < 400; ++round) {
    for (std::size_t length = 0; length <= 20; ++length) {
      const std::string piece(length, static_cast<char>('a' + (round + length) % 26));
      text += piece + "{{.Client}}";
      expected += piece + "c";
    }
  }
  for (std::size_t length = 0; length <= 20; ++length) {
    const std::string end = text + "{{.Client}}" + std::string(length, 'z');
    RecordingSink sink;
    ASSERT_TRUE(render(load_text(end), model(), sink).ok());
    EXPECT_EQ(sink.text_, expected + "c" + std::string(length, 'z')) << length;
  }
}

TEST(OutputTest, OneTemplateRendersConcurrently) {
  Template loaded = load_text(
      "{{define \"n\"}}{{.Hostname}}{{end}}"
      "{{range $i, $e := .SbcData}}{{$.Inc $i}}{{template \"n\" $e}}|{{end}}{{.SbcCurrent.Ip6}}");
  std::vector<std::string> outputs(8);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < outputs.size(); ++t) {
    threads.emplace_back([&, t] {
      std::string all;
      for (int round = 0; round < 200; ++round) {
        StringSink sink;
        if (!render(loaded, model(static_cast<int>(t % 2)), sink).ok()) return;
        all = sink.str();
      }
      outputs[t] = all;
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (std::size_t t = 0; t < outputs.size(); ++t) {
    EXPECT_EQ(outputs[t], std::string("1sbc0-p.c.d|2sbc1-p.c.d|") +
                              (t % 2 == 0 ? "fd00::10/64" : "fd00::11/64"));
  }
}

}  // namespace
}  // namespace tmpl::sample
