// Preparing the lines of a 4600-line mixed document (Japanese text,
// formulas with brackets and "$" symbols, rule-block rows): the work the
// formatter does on every text line before layout.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "layout/prepare_line.h"
#include "layout/rule_pattern.h"

namespace {

struct Line {
  std::string text;
  bool ruleBlock;
};

// A document the size of the editor's limit: 4600 lines of at most 127
// bytes, a rule block every 40 lines.
std::vector<Line> MixedDocument() {
  static const char* const kText[] = {
      "\x82\xb1\x82\xea\x82\xcd\x93\xfa\x96\x7b\x8c\xea\x82\xcc\x95\xb6\x8f\xcd\x82\xc5\x82\xb7\x81\x42"
      "\x90\x94\x8a\x77\x82\xcc\x8e\xae\x82\xf0\x8a\xdc\x82\xdf\x82\xe9\x82\xb1\x82\xc6\x82\xaa\x82\xc5\x82\xab\x82\xdc\x82\xb7\x81\x42",
      "x^[2]+y^[2]=r^[2] \x82\xc6\x82\xb7\x82\xe9\x82\xc6 sqrt(x^[2]+y^[2])=r",
      "f(x)=sum(k=1,n,a$sub[k]x^[k])+int(0,1,g(t)dt)",
      "alpha$beta+gamma$delta=(a+b)/(c+d)+[x]{y}",
      "\x8a\xd6\x90\x94$f(x) \x82\xcc\x94\xf7\x95\xaa\x82\xcd lim(h->0,(f(x+h)-f(x))/h) \x82\xc5\x82\xb7\x81\x42",
      "mat(3,3,a11,a12,a13,a21,a22,a23,a31,a32,a33)*vec$x=vec$b",
      "E=mc^[2] $times (1+v/c)",
      "",
  };
  static const char* const kRows[] = {
      "| \x8d\x80\x96\xda | \x92\x6c | \x94\xf5\x8d\x6c |",
      "| x$a | (1+2) | [3] |",
      "",
      "| a@FR(1) | b | c |",
  };
  std::vector<Line> doc;
  int i = 0;
  while (doc.size() < 4600) {
    if (i % 40 < 8) {
      doc.push_back({kRows[i % 4], true});
    } else {
      doc.push_back({kText[i % 8], false});
    }
    ++i;
  }
  return doc;
}

void BM_PrepareDocument(benchmark::State& state) {
  const std::vector<Line> doc = MixedDocument();
  vm::RulePattern pattern;
  pattern.Set("+--------+------+--------+");
  vm::PrepareContext text;
  vm::PrepareContext rows;
  rows.ruleBlock = true;
  rows.pattern = &pattern;
  std::string work;
  work.reserve(vm::kWorkLineMax + 1);
  std::string err;
  int64_t errors = 0;
  for (auto _ : state) {
    for (const Line& l : doc) {
      work.assign(l.text);
      if (!vm::PrepareLine(work, l.ruleBlock ? rows : text, err)) ++errors;
      benchmark::DoNotOptimize(work.data());
    }
  }
  benchmark::DoNotOptimize(errors);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(doc.size()));
  state.counters["lines/s"] =
      benchmark::Counter(static_cast<double>(doc.size()), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_PrepareDocument);

}  // namespace
