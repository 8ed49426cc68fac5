// Compiling: the tree of nodes into a program for the backtracking machine of match.cpp.
//
// Alternation becomes kSplit chains in Perl's order. A repeat of one unit becomes kRepeatUnit,
// which the machine runs as a tight loop, with a memo where it has no bound (inside loops, one
// for each state of their counts); any other repeat becomes a counted loop
// (kLoopStart/kLoopTest/kLoopEnd) so that {n,m} never multiplies the program. Every place where
// paths of the program join gets a kVisit (AddVisits), whose mark a search sets for the state of
// the loops around it. Besides the instructions, the compiler works out where a match can start
// (an anchor, the possible first bytes, the prefix of every match), the bytes the continuation of
// each repeat and each loop's iteration can start with, the memo repeats that gate starts
// (Program::gates) and the units every match holds (Program::required); the tables the scans
// read of the starts and of each class are made in scan.cpp.
#include "program.h"
#include "units.h"

namespace matcher {
namespace {

// The lead bytes as a set.
constexpr ByteSet LeadByteSet() {
  ByteSet set;
  for (unsigned b = 0; b < 256; ++b)
    if (kByteKinds.lead[b]) set.Add(b);
  return set;
}
inline constexpr ByteSet kLeadBytes = LeadByteSet();

bool IsSingleUnit(const Node& node) {
  return node.kind == NodeKind::kLiteral || node.kind == NodeKind::kClass || node.kind == NodeKind::kAny;
}

// The width in units of every match of node, or -1 when matches differ in width.
int FixedWidth(const Node& node) {
  switch (node.kind) {
    case NodeKind::kEmpty:
    case NodeKind::kAssert: return 0;
    case NodeKind::kLiteral:
    case NodeKind::kClass:
    case NodeKind::kAny: return 1;
    case NodeKind::kGroup: return FixedWidth(*node.children[0]);
    case NodeKind::kRepeat: {
      int width = FixedWidth(*node.children[0]);
      if (width < 0 || node.min != node.max) return width == 0 ? 0 : -1;
      return long(width) * node.min > 1000000 ? -1 : width * node.min;
    }
    case NodeKind::kConcat: {
      long sum = 0;
      for (const auto& child : node.children) {
        int width = FixedWidth(*child);
        if (width < 0 || (sum += width) > 1000000) return -1;
      }
      return int(sum);
    }
    case NodeKind::kAlternate: {
      int width = FixedWidth(*node.children[0]);
      for (const auto& child : node.children)
        if (FixedWidth(*child) != width) return -1;
      return width;
    }
  }
  return -1;
}

// The unit a single-unit node stands for, when it stands for one (a class of one byte, or of a
// letter in both cases, too).
bool AsRequired(const Regexp& regexp, const Node& node, RequiredUnit& unit) {
  if (node.kind == NodeKind::kLiteral) {
    unit.fold = node.fold;
    unit.code = node.fold ? node.code | 0x20 : node.code;
    return true;
  }
  if (node.kind != NodeKind::kClass) return false;
  const CharClass& cls = regexp.classes[size_t(node.classIndex)];
  if (cls.negated || !cls.pairs.empty()) return false;
  const ByteSet set = SingleBytes(cls);
  int only = set.Single();
  if (only >= 0) return unit = RequiredUnit{unsigned(only), false}, true;
  // A letter in both cases: without the lower-case letters one upper-case letter is left, and the
  // set holds the same lower-case ones as upper-case ones.
  ByteSet upper = set;
  upper.bits[3] &= ~kAsciiLetterBits;
  only = upper.Single();
  bool letter = only >= 'A' && only <= 'Z' && set.bits[3] == set.bits[2];
  if (letter) unit = RequiredUnit{unsigned(only) | 0x20, true};
  return letter;
}

bool Same(const RequiredUnit& a, const RequiredUnit& b) { return a.code == b.code && a.fold == b.fold; }

// Units that every match of node holds, up to kMaxRequired of them.
std::vector<RequiredUnit> Required(const Regexp& regexp, const Node& node) {
  std::vector<RequiredUnit> units;
  auto add = [&](const RequiredUnit& unit) {
    for (const RequiredUnit& known : units)
      if (Same(known, unit)) return;
    if (units.size() < kMaxRequired) units.push_back(unit);
  };
  switch (node.kind) {
    case NodeKind::kLiteral:
    case NodeKind::kClass: {
      RequiredUnit unit;
      if (AsRequired(regexp, node, unit)) units.push_back(unit);
      break;
    }
    case NodeKind::kGroup: return Required(regexp, *node.children[0]);
    case NodeKind::kRepeat:
      if (node.min >= 1 && node.max != 0) return Required(regexp, *node.children[0]);
      break;
    case NodeKind::kConcat:
      for (const auto& child : node.children) {
        if (units.size() == kMaxRequired) break;
        for (const RequiredUnit& unit : Required(regexp, *child)) add(unit);
      }
      break;
    case NodeKind::kAlternate: {
      // Those of the first branch that every other branch holds too.
      units = Required(regexp, *node.children[0]);
      for (size_t i = 1; i < node.children.size() && !units.empty(); ++i) {
        std::vector<RequiredUnit> other = Required(regexp, *node.children[i]);
        size_t kept = 0;
        for (const RequiredUnit& unit : units) {
          bool held = false;
          for (const RequiredUnit& o : other) held |= Same(o, unit);
          if (held) units[kept++] = unit;
        }
        units.resize(kept);
      }
      break;
    }
    default: break;
  }
  return units;
}

// Whether node can match the empty string.
bool CanBeEmpty(const Node& node) {
  switch (node.kind) {
    case NodeKind::kEmpty:
    case NodeKind::kAssert: return true;
    case NodeKind::kLiteral:
    case NodeKind::kClass:
    case NodeKind::kAny: return false;
    case NodeKind::kGroup: return CanBeEmpty(*node.children[0]);
    case NodeKind::kRepeat: return node.min == 0 || CanBeEmpty(*node.children[0]);
    case NodeKind::kConcat:
      for (const auto& child : node.children)
        if (!CanBeEmpty(*child)) return false;
      return true;
    case NodeKind::kAlternate:
      for (const auto& child : node.children)
        if (CanBeEmpty(*child)) return true;
      return false;
  }
  return true;
}

bool HasCapture(const Node& node) {
  if (node.kind == NodeKind::kGroup && node.capture) return true;
  for (const auto& child : node.children)
    if (HasCapture(*child)) return true;
  return false;
}

// The capturing group that a repeat takes as a whole, when Perl unsets it on zero iterations:
// a group of fixed, non-zero width with no group inside. Perl runs such repeats by a simpler
// loop that clears the group before it starts, and reports them so; others keep the value an
// earlier pass left.
int ClearedCapture(const Node& repeat) {
  const Node* body = repeat.children[0];
  while (body->kind == NodeKind::kGroup && body->capture == 0) body = body->children[0];
  if (body->kind != NodeKind::kGroup || repeat.min != 0) return 0;
  const Node& inside = *body->children[0];
  return FixedWidth(inside) > 0 && !HasCapture(inside) ? body->capture : 0;
}

// Where a counted loop stands in the program (its kLoopStart, its kLoopTest at start + 1, its
// kLoopEnd), and what of its state the rest of a match inside it depends on.
struct LoopPlace {
  int start = 0, end = 0;
  int top = 0;             // the count from which on it behaves the same: max, or min without one
  bool emptyBody = false;  // its body can match the empty string
};

// The loops of open (the loops around an instruction, outermost first) whose state the rest of a
// match from the instruction depends on, appended to stateLoops innermost first and given to in
// (Inst::stateLoopsFrom): each loop's count up to its top, and, for a kVisit's rows (withEmpty),
// whether the loop's iteration began at the position where its body can match nothing (its test
// leaves then). Returns the number of states they number; 0, with nothing appended, where that
// would pass most.
uint64_t AddStateLoops(std::vector<StateLoop>& stateLoops, const std::vector<LoopPlace>& loops,
                       const std::vector<int>& open, bool withEmpty, uint64_t most, Inst& in) {
  const size_t kept = stateLoops.size();
  uint64_t states = 1;
  for (size_t k = open.size(); k-- > 0;) {
    const LoopPlace& place = loops[size_t(open[k])];
    if (place.top == 0 && !place.emptyBody) continue;  // a * whose body takes something: one state
    const uint64_t counts = uint64_t(place.top) + 1, stride = states;
    states *= withEmpty && place.emptyBody ? 2 * counts : counts;
    if (states > most) {
      stateLoops.resize(kept);
      return 0;
    }
    stateLoops.push_back(StateLoop{open[k], place.top, uint32_t(stride), place.emptyBody ? uint32_t(stride * counts) : 0});
  }
  in.stateLoopsFrom = int(kept);
  in.stateLoopCount = int(stateLoops.size() - kept);
  return states;
}

class Compiler {
 public:
  explicit Compiler(Program& out) : out_(out) {}

  const std::vector<LoopPlace>& Loops() const { return loops_; }
  // Whether every unbounded repeat of one unit inside loops has its memo.
  bool LoopMemosComplete() const { return loopMemosComplete_; }

  void Emit(const Node& node) {
    switch (node.kind) {
      case NodeKind::kEmpty: break;
      case NodeKind::kLiteral:
      case NodeKind::kClass:
      case NodeKind::kAny: EmitUnit(node); break;
      case NodeKind::kAssert: {
        Inst& in = Add(Op::kAssert);
        in.assertion = node.assertion;
        break;
      }
      case NodeKind::kGroup:
        if (node.capture) Add(Op::kSave).arg = 2 * node.capture;
        Emit(*node.children[0]);
        if (node.capture) Add(Op::kSave).arg = 2 * node.capture + 1;
        break;
      case NodeKind::kConcat:
        for (const auto& child : node.children) Emit(*child);
        break;
      case NodeKind::kAlternate: {
        std::vector<int> exits;
        for (size_t i = 0; i < node.children.size(); ++i) {
          int split = -1;
          if (i + 1 < node.children.size()) {
            split = Here();
            Add(Op::kSplit).x = split + 1;
          }
          Emit(*node.children[i]);
          if (i + 1 < node.children.size()) {
            exits.push_back(Here());
            Add(Op::kJump);
            out_.insts[split].y = Here();
          }
        }
        for (int at : exits) out_.insts[at].x = Here();
        break;
      }
      case NodeKind::kRepeat: EmitRepeat(node); break;
    }
  }

 private:
  int Here() const { return int(out_.insts.size()); }
  Inst& Add(Op op) {
    out_.insts.emplace_back();
    out_.insts.back().op = op;
    return out_.insts.back();
  }

  void EmitUnit(const Node& node) {
    if (node.kind == NodeKind::kLiteral) {
      Inst& in = Add(Op::kUnit);
      in.fold = node.fold;
      in.unit = node.fold ? (node.code | 0x20) : node.code;
    } else if (node.kind == NodeKind::kClass) {
      Add(Op::kClass).arg = node.classIndex;
    } else {
      Add(node.dotAll ? Op::kAny : Op::kAnyNotLF);
    }
  }

  void EmitRepeat(const Node& node) {
    const Node& body = *node.children[0];
    if (node.max == 0) return;  // x{0} matches the empty string and sets nothing
    if (node.min == 1 && node.max == 1) return Emit(body);
    if (int capture = ClearedCapture(node)) Add(Op::kClear).arg = 2 * capture;
    if (IsSingleUnit(body)) {
      int at = Here();
      Inst& in = Add(Op::kRepeatUnit);
      in.min = node.min, in.max = node.max, in.greedy = node.greedy;
      in.inLoop = !open_.empty();
      // Outside every loop, the continuation of the repeat succeeds or fails by the position
      // alone, so what it learnt may be kept for the rest of the search; inside loops, by the
      // position and the loops' state, so it keeps a memo for each state of their counts (the
      // rest of their state match.cpp tells at each entry).
      in.arg = -1;
      if (node.max < 0 && open_.empty()) {
        in.arg = out_.memos++;
      } else if (node.max < 0) {
        // Its memo states, numbered apart from the slots of the repeats outside loops.
        if (uint64_t states = AddStateLoops(out_.stateLoops, loops_, open_, false, kMaxLoopMemoStates - loopMemoStates_, in)) {
          in.arg = int(loopMemoStates_);
          loopMemoStates_ += uint32_t(states);
        } else {
          loopMemosComplete_ = false;
        }
      }
      EmitUnit(body);
      out_.insts[at].x = Here();
      return;
    }
    if (node.min == 0 && node.max == 1) {
      // x? cannot loop, so it needs no counter: a split in the preferred order.
      int split = Here();
      Add(Op::kSplit);
      Emit(body);
      int after = Here();
      if (node.greedy) out_.insts[split].x = split + 1, out_.insts[split].y = after;
      else out_.insts[split].x = after, out_.insts[split].y = split + 1;
      return;
    }
    int loop = out_.loops++;
    int start = Here();
    Inst& enter = Add(Op::kLoopStart);
    enter.arg = loop;
    enter.inLoop = !open_.empty();
    Inst& test = Add(Op::kLoopTest);
    test.arg = loop, test.min = node.min, test.max = node.max, test.greedy = node.greedy;
    loops_.push_back(LoopPlace{start, 0, node.max >= 0 ? node.max : node.min, CanBeEmpty(body)});
    open_.push_back(loop);
    Emit(body);
    open_.pop_back();
    loops_[size_t(loop)].end = Here();
    Inst& end = Add(Op::kLoopEnd);
    end.arg = loop, end.x = start + 1;
    out_.insts[start + 1].x = Here();
  }

  Program& out_;
  std::vector<LoopPlace> loops_;  // by loop counter
  std::vector<int> open_;         // the loops around what is being emitted, outermost first
  uint32_t loopMemoStates_ = 0;   // the memo states of repeats inside loops so far
  bool loopMemosComplete_ = true;
};

// Puts a kVisit before every instruction where paths of the program join: the exit of an
// alternation or of x?, the test of a counted loop, and the continuation of a repeat of one unit
// that has several choices and no memo (a?, a{2,5}, whose choices reach it at several positions
// from one entry, and from different entries at the same one). Without back-references, whether
// the rest of the program matches from an instruction depends on the position and on the state
// of the loops around it alone (captures only say what the match holds, and a counter only up to
// where the loop's bounds stop telling counts apart), so the machine fails a second arrival in a
// state it was in before in this search: the first one failed, or the search would have ended.
// (A second arrival inside the first one's own tries would mean a way round that changes
// nothing, which the loops' test of an empty round rules out.) Every join is so marked, so a
// search walks each state once, and what lies between states is a path through the program with
// the choices of memo repeats, which their memos bound: work bounded by positions x states. A
// jump or a loop's end, which leads at once to another join, needs no mark of its own; nor does
// the match. A join whose loops would take the program's rows past kMaxVisitRows (loops with high
// counts, nested deeply) is left unmarked, and its searches rely on the budget. Returns whether
// every join is marked.
bool AddVisits(Program& out, const std::vector<LoopPlace>& loops) {
  const std::vector<Inst>& insts = out.insts;
  size_t n = insts.size();
  // Most programs have no join at all (no alternation, no loop, every repeat with one choice or
  // a memo): they are left as they are, at the cost of this look alone.
  bool joins = false;
  for (size_t pc = 0; pc < n && !joins; ++pc) {
    const Inst& in = insts[pc];
    joins = in.op == Op::kSplit || in.op == Op::kLoopStart ||
            (in.op == Op::kRepeatUnit && in.min != in.max && in.MemoSlot() < 0);
  }
  if (!joins) return true;
  std::vector<uint8_t> ways(n);  // ways into each instruction, up to 2
  auto into = [&](int pc) { ways[size_t(pc)] = uint8_t(ways[size_t(pc)] < 2 ? ways[size_t(pc)] + 1 : 2); };
  for (size_t pc = 0; pc < n; ++pc) {
    const Inst& in = insts[pc];
    switch (in.op) {
      case Op::kSplit: into(in.x), into(in.y); break;
      case Op::kJump:
      case Op::kLoopEnd: into(in.x); break;
      case Op::kRepeatUnit:
        // Its unit is no instruction of its own. Its choices reach the continuation by as many
        // ways, which only a memo keeps from being walked again.
        into(in.x);
        if (in.min != in.max && in.MemoSlot() < 0) into(in.x);
        ++pc;
        break;
      case Op::kLoopTest: into(in.x), into(int(pc) + 1); break;
      case Op::kMatch: break;
      default: into(int(pc) + 1); break;
    }
  }
  std::vector<Inst> result;
  result.reserve(n);
  std::vector<int> moved(n);  // each instruction's new place, or its kVisit's
  std::vector<int> open;      // the loops around pc, outermost first
  size_t nextLoop = 0;
  bool marked = true;
  for (size_t pc = 0; pc < n; ++pc) {
    while (!open.empty() && loops[size_t(open.back())].end < int(pc)) open.pop_back();
    while (nextLoop < loops.size() && loops[nextLoop].start < int(pc)) open.push_back(int(nextLoop++));
    moved[pc] = int(result.size());
    Op op = insts[pc].op;
    if (ways[pc] < 2 || op == Op::kMatch || op == Op::kJump || op == Op::kLoopEnd) {
      result.push_back(insts[pc]);
      continue;
    }
    Inst visit;
    visit.op = Op::kVisit;
    uint64_t rows = AddStateLoops(out.stateLoops, loops, open, true, kMaxVisitRows - out.visitRows, visit);
    if (rows) {
      visit.arg = int(out.visitRows);
      out.visitRows += uint32_t(rows);
      result.push_back(visit);
    } else {
      marked = false;
    }
    result.push_back(insts[pc]);
  }
  for (size_t pc = 0; pc < result.size(); ++pc) {
    Inst& in = result[pc];
    switch (in.op) {
      case Op::kSplit: in.x = moved[size_t(in.x)], in.y = moved[size_t(in.y)]; break;
      case Op::kJump:
      case Op::kLoopEnd:
      case Op::kLoopTest: in.x = moved[size_t(in.x)]; break;
      case Op::kRepeatUnit: in.x = moved[size_t(in.x)], ++pc; break;
      default: break;
    }
  }
  out.insts = std::move(result);
  return marked;
}

void AddUnitFirstBytes(const Program& program, const Inst& in, ByteSet& set) {
  switch (in.op) {
    case Op::kUnit:
      if (in.unit > 0xFF) {
        set.Add(in.unit >> 8);
      } else {
        set.Add(in.unit);
        if (in.fold) set.Add(in.unit & ~0x20u);
      }
      break;
    case Op::kClass: {
      // Its single bytes, and every lead byte when it holds two-byte units.
      const CharClass& cls = program.classes[in.ClassIndex()].set;
      set.AddSet(SingleBytes(cls));
      if (cls.negated || !cls.pairs.empty()) set.AddSet(kLeadBytes);
      break;
    }
    case Op::kAny:
      set.AddAll();
      break;
    default:  // kAnyNotLF
      for (int w = 0; w < 8; ++w) set.bits[w] |= w == 0 ? ~(1u << '\n') : ~0u;
      break;
  }
}

// The most instructions FirstBytes visits.
constexpr size_t kMaxFirstByteVisits = 256;

// The bytes that a match of the program from instruction start can begin with; false when it
// can match the empty string there (then any position may do), or when finding out would visit
// more than maxVisits instructions (at most kMaxFirstByteVisits), so that compiling stays linear
// in the pattern. Each instruction visited adds at most two to the work list, so both lists fit
// on the stack: the compiler asks this of every repeat.
bool FirstBytes(const Program& program, int start, ByteSet& set, size_t maxVisits) {
  int seen[kMaxFirstByteVisits];
  int todo[2 * kMaxFirstByteVisits + 1];
  size_t seenCount = 0, todoCount = 0;
  todo[todoCount++] = start;
  while (todoCount) {
    int pc = todo[--todoCount];
    bool visited = false;
    for (size_t i = 0; i < seenCount; ++i) visited |= seen[i] == pc;
    if (visited) continue;
    if (seenCount == maxVisits) return false;
    seen[seenCount++] = pc;
    const Inst& in = program.insts[pc];
    switch (in.op) {
      case Op::kUnit:
      case Op::kClass:
      case Op::kAny:
      case Op::kAnyNotLF: AddUnitFirstBytes(program, in, set); break;
      case Op::kAssert:
      case Op::kSave:
      case Op::kClear:
      case Op::kLoopStart:
      case Op::kVisit: todo[todoCount++] = pc + 1; break;
      case Op::kSplit: todo[todoCount++] = in.x, todo[todoCount++] = in.y; break;
      case Op::kLoopTest: todo[todoCount++] = in.x, todo[todoCount++] = pc + 1; break;
      case Op::kJump:
      case Op::kLoopEnd: todo[todoCount++] = in.x; break;
      case Op::kRepeatUnit:
        AddUnitFirstBytes(program, program.insts[pc + 1], set);
        if (in.min == 0) todo[todoCount++] = in.x;
        break;
      case Op::kMatch: return false;
    }
  }
  return true;
}

// Calls item(pc) for each one-unit instruction and repeat of one unit in the straight run at the
// start of the program, which every match goes through, in order (saves, clears and assertions
// between them take no unit), until item returns false or the run ends at a split, a jump, a
// loop or the match.
template <class Item>
void ForEachLeadingItem(const Program& program, Item item) {
  for (size_t pc = 0; pc < program.insts.size(); ++pc) {
    switch (program.insts[pc].op) {
      case Op::kSave:
      case Op::kClear:
      case Op::kAssert:
      case Op::kVisit: continue;
      case Op::kUnit:
      case Op::kClass:
      case Op::kAny:
      case Op::kAnyNotLF:
        if (!item(pc)) return;
        continue;
      case Op::kRepeatUnit:
        if (!item(pc)) return;
        ++pc;  // past its unit
        continue;
      default: return;
    }
  }
}

// The program's prefix, from the straight run of instructions at the start.
void Prefix(const Program& program, PrefixSets& prefix) {
  ForEachLeadingItem(program, [&](size_t pc) {
    const Inst& in = program.insts[pc];
    if (in.op != Op::kRepeatUnit) {
      AddUnitFirstBytes(program, in, prefix.sets[prefix.length++]);
      return prefix.length < kPrefixLength;
    }
    if (in.min >= 1) {
      ByteSet& first = prefix.sets[prefix.length++];
      AddUnitFirstBytes(program, program.insts[pc + 1], first);
      // After the first unit: another one, or what follows the repeat.
      if (in.follow >= 0 && prefix.length < kPrefixLength) {
        ByteSet& next = prefix.sets[prefix.length++];
        next = first;
        const ByteSet& follow = program.followSets[in.follow];
        for (int w = 0; w < 8; ++w) next.bits[w] |= follow.bits[w];
      }
    }
    return false;  // past a repeat, the bytes no longer stand a fixed distance from the start
  });
}

// The bytes that the one-unit instruction in matches as single-byte units.
ByteSet SingleBytes(const Program& program, const Inst& in) {
  ByteSet set;
  switch (in.op) {
    case Op::kUnit:
      if (in.unit <= 0xFF) {
        set.Add(in.unit);
        if (in.fold) set.Add(in.unit & ~0x20u);  // the unit is the lower case, 0x20 set
      }
      break;
    case Op::kClass: set = SingleBytes(program.classes[in.ClassIndex()].set); break;
    case Op::kAny: set.AddAll(); break;
    default:
      set.AddAll();
      set.bits[0] &= ~(1u << '\n');
      break;
  }
  return set;
}

// Whether every unit that the one-unit instruction item matches is matched by repeat's unit.
bool Covers(const Program& program, const Inst& repeat, const Inst& item) {
  auto allPairs = [&](const Inst& in) {
    if (in.op != Op::kClass) return in.op == Op::kAny || in.op == Op::kAnyNotLF;
    const CharClass& cls = program.classes[in.ClassIndex()].set;
    return cls.negated && cls.pairs.empty();
  };
  if (!SingleBytes(program, item).Within(SingleBytes(program, repeat))) return false;
  if (item.op == Op::kUnit && item.unit > 0xFF) {
    return repeat.op == Op::kClass ? program.classes[repeat.ClassIndex()].set.MatchesPair(item.unit)
                                   : allPairs(repeat) || (repeat.op == Op::kUnit && repeat.unit == item.unit);
  }
  bool itemPairs = item.op == Op::kAny || item.op == Op::kAnyNotLF ||
                   (item.op == Op::kClass &&
                    (program.classes[item.ClassIndex()].set.negated || !program.classes[item.ClassIndex()].set.pairs.empty()));
  return !itemPairs || allPairs(repeat);
}

// Program::gates: the memo repeats reached by a straight run of one-unit items and repeats of
// them, all covered by the repeat's unit but for a first single unit.
std::vector<int> Gates(const Program& program) {
  // A few dozen items are plenty for any real pattern and keep compiling linear.
  constexpr size_t kMaxItems = 32;
  int gates[kMaxItems];  // gathered here, so that the program's list takes one allocation
  size_t gateCount = 0;
  struct Item {
    int pc;        // the instruction of the unit
    bool repeats;  // whether it is a repeat's
  } items[kMaxItems];
  size_t count = 0;
  ForEachLeadingItem(program, [&](size_t pc) {
    const Inst& in = program.insts[pc];
    if (in.op != Op::kRepeatUnit) {
      items[count++] = Item{int(pc), false};
      return count < kMaxItems;
    }
    const Inst& unit = program.insts[pc + 1];
    if (in.MemoSlot() >= 0) {
      // The first item takes the unit at the start, which lies inside the stretch.
      bool covered = true;
      for (size_t i = 0; i < count && covered; ++i)
        covered = (i == 0 && !items[i].repeats) || Covers(program, unit, program.insts[size_t(items[i].pc)]);
      if (covered) gates[gateCount++] = in.MemoSlot();
    }
    items[count++] = Item{int(pc + 1), true};
    return count < kMaxItems;
  });
  return std::vector<int>(gates, gates + gateCount);
}

// Whether the one-unit instruction in matches the single byte b (below 0x40, so a unit of its
// own wherever it stands) and no other unit.
bool MatchesOnly(const Program& program, const Inst& in, unsigned b) {
  if (in.op == Op::kUnit) return in.unit == b && (!in.fold || (b | 0x20) == b);
  if (in.op != Op::kClass) return false;
  const CharClass& cls = program.classes[size_t(in.ClassIndex())].set;
  return !cls.negated && cls.pairs.empty() && SingleBytes(cls).Single() == int(b);
}

}  // namespace

void Compile(const Regexp& regexp, Program& out) {
  out = Program();
  out.classes.reserve(regexp.classes.size());
  for (const CharClass& cls : regexp.classes) out.classes.emplace_back(cls);
  out.captures = regexp.captures;
  // Most nodes make one instruction and none more than four: room for the whole program more
  // often than not, and at most two growths more.
  out.insts.reserve(regexp.nodes.Count() + 1);
  Compiler compiler(out);
  compiler.Emit(*regexp.root);
  out.insts.emplace_back();  // kMatch
  out.marksBound = AddVisits(out, compiler.Loops()) && compiler.LoopMemosComplete();

  size_t first = 0;
  while (first < out.insts.size() && out.insts[first].op == Op::kSave) ++first;
  if (out.insts[first].op == Op::kAssert) {
    if (out.insts[first].assertion == Assertion::kBeginText) out.anchor = Anchor::kText;
    if (out.insts[first].assertion == Assertion::kBeginLine) out.anchor = Anchor::kLineStart;
    if (first == 0 && out.anchor != Anchor::kNone) out.entry = 1;
  }
  out.hasFirstBytes = FirstBytes(out, 0, out.firstBytes, kMaxFirstByteVisits);

  size_t repeats = 0;
  for (const Inst& in : out.insts) repeats += in.op == Op::kRepeatUnit || in.op == Op::kLoopTest;
  out.followSets.reserve(repeats);
  for (size_t pc = 0; pc < out.insts.size(); ++pc) {
    Inst& in = out.insts[pc];
    if (in.op == Op::kLoopTest) {
      ByteSet next;
      if (FirstBytes(out, int(pc) + 1, next, 16)) {
        in.follow = int(out.followSets.size());
        out.followSets.push_back(next);
      }
      continue;
    }
    if (in.op != Op::kRepeatUnit) continue;
    ByteSet follow;
    if (FirstBytes(out, in.x, follow, 16)) {
      in.follow = int(out.followSets.size());
      out.followSets.push_back(follow);
      int single = follow.Single();
      if (single >= 0 && single < 0x40) {
        in.followByte = single;
        in.takesFollowByte = MatchesOnly(out, out.insts[size_t(in.x)], unsigned(in.followByte));
      }
    }
  }
  PrefixSets prefix;
  Prefix(out, prefix);
  PrepareStartScan(out.hasFirstBytes, out.firstBytes, prefix, out.starts);
  out.gates = Gates(out);
  if (out.loops || out.visitRows) out.required = Required(regexp, *regexp.root);
}

}  // namespace matcher
