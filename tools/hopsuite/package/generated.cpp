// The tests a standard Polygon export leaves out, made from its generators
// and its main solution.
#include "hopsuite/package/generated.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <utility>
#include <vector>

#include "hopsuite/core/suite.hpp"
#include "hopsuite/core/text.hpp"
#include "hopsuite/core/trouble.hpp"
#include "hopsuite/folder/owned_folder.hpp"
#include "hopsuite/input/validate.hpp"
#include "hopsuite/package/files.hpp"
#include "hopsuite/solutions/solution.hpp"

namespace hopsuite::package {

namespace fs = std::filesystem;

namespace {

// A generator or the main solution: far beyond what a test takes to make.
const Limits kMakeLimits{.seconds = 30, .cpu_seconds = 0, .memory_mib = 2048, .output_cap = std::size_t{256} << 20};

// Splits at whitespace alone, as operator>> does: quotes have no meaning here, and a blank cmd
// gives no words.
std::vector<std::string> words_of(const std::string& cmd) {
  std::istringstream in(cmd);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// The whole of a file of the package, which must be a plain file inside it.
std::optional<std::string> package_file(const std::string& root, const fs::path& canonical, const std::string& rel) {
  // Both checks count: the first refuses a path by its spelling, the second follows links and
  // refuses what resolves outside the package.
  if (!inside_package(rel) || entry_at(join_path(root, rel), canonical) != Entry::file) return std::nullopt;
  std::ifstream in(join_path(root, rel), std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  // The copy goes through the buffer, so `in` keeps the state its opening gave it: a failed open
  // ends here, while an empty file only marks `bytes` as failed and comes back as an empty string.
  if (!in.good() && !in.eof()) return std::nullopt;
  return bytes.str();
}

std::string why_failed(const Outcome& o) {
  if (o.kind == OutcomeKind::failure) return "failed" + (o.reason.empty() ? std::string() : ": " + o.reason);
  return std::string(outcome_name(o.kind)) + (o.reason.empty() ? std::string() : ": " + o.reason);
}

// Makes the tests of one package, one make() call each. Generators and the main solution are
// prepared at first need and kept, so later tests that share a program reuse it.
class Maker {
 public:
  Maker(Package& folder, const std::string& cache_dir) : folder_(folder), cache_(cache_dir) {
    std::error_code ec;
    canonical_ = fs::canonical(folder.path, ec);
    if (ec) throw Trouble("cannot read " + folder.path + ": " + ec.message());
    // The folder must exist before fs::canonical can resolve it, and canonical is skipped after an
    // error so that `ec` still tells the first one.
    fs::create_directories(cache_, ec);
    if (!ec) cache_canonical_ = fs::canonical(cache_, ec);
    if (ec) throw Trouble("cannot make the folder " + cache_ + ": " + ec.message());
  }

  // The test made, or why not (a line for Package::errors).
  std::optional<TestFiles> make(const TestToMake& m, std::string& fault) {
    const std::string test = "test " + std::to_string(m.index) + " (" + m.files.input + ")";
    TestFiles t = m.files;
    std::string input;
    // Without a cmd the input is read from the package itself, and t.input keeps its path; only
    // the answer may have to be made.
    if (m.cmd.empty()) {
      const std::optional<std::string> bytes = package_file(folder_.path, canonical_, t.input);
      if (!bytes) {
        fault = test + ": its input cannot be read";
        return std::nullopt;
      }
      input = *bytes;
    } else {
      const std::optional<std::string> made = generated(m.cmd, fault);
      if (!made) {
        fault = test + ": " + fault;
        return std::nullopt;
      }
      input = *made;
      // Named by its content, so two cmds that print the same bytes share one file.
      t.input = cached(folder::sha256_hex(input) + ".in", input);
    }
    if (!t.answer) {
      std::string answer;
      // A false return that leaves output in `answer` is a disagreement with the reference: the
      // test goes on with that answer, and `fault` stays set for make_tests to record.
      if (!answered(input, answer, fault)) {
        fault = test + ": " + fault;
        if (answer.empty()) return std::nullopt;
      }
      // answered() must run before this, since it sets main_key_. With the source in the hash, a
      // changed main solution writes to a new name, not over the old answer.
      t.answer = cached(folder::sha256_hex(main_key_ + "\n" + input) + ".a", answer);
    }
    return t;
  }

 private:
  // A file of the cache, by its content's hash, as a path relative to the folder.
  std::string cached(const std::string& name, const std::string& bytes) {
    const std::string path = join_path(cache_canonical_.string(), name);
    const std::optional<std::string> held = read_cache(path);
    // Equal bytes are left alone; a held file with other bytes, such as a damaged one, is
    // replaced.
    if (!held || *held != bytes) folder::replace_file(cache_canonical_.string(), name, bytes);
    // Seen from /w/pkg, /w/cache/x.in becomes ../cache/x.in. Both sides must be canonical, because
    // lexically_relative compares the text of the paths and resolves no links.
    return fs::path(path).lexically_relative(canonical_).string();
  }

  static std::optional<std::string> read_cache(const std::string& path) {
    std::error_code ec;
    // symlink_status does not follow links, so a link lying in the cache counts as no entry.
    if (!fs::is_regular_file(fs::symlink_status(path, ec))) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (!in.good() && !in.eof()) return std::nullopt;
    return bytes.str();
  }

  // The generator's output for `cmd`, from the cache or made (twice) now.
  std::optional<std::string> generated(const std::string& cmd, std::string& fault) {
    const std::vector<std::string> words = words_of(cmd);
    const std::string name = words.empty() ? "" : words.front();
    const Generator* g = generator(name, fault);
    if (!g) return std::nullopt;
    // The generator's key covers its source and resources, so a change to either, or to the text
    // of the cmd, misses the cache. That key is needed first, so the generator is prepared even
    // when the output is held.
    const std::string key = folder::sha256_hex(g->key + "\ncmd " + cmd) + ".gen";
    if (const std::optional<std::string> held = read_cache(join_path(cache_canonical_.string(), key))) return held;
    // A copy, so that the arguments of one cmd do not pile up on the shared program. Skipping the
    // first word is valid here: generator() returns null for an empty name, so `words` has at
    // least one.
    solutions::Solution run = g->program;
    run.args.insert(run.args.end(), words.begin() + 1, words.end());
    std::string first;
    for (int time = 0; time < 2; ++time) {
      const Outcome o = solutions::run_solution(run, "", "", kMakeLimits);
      if (!o.ok()) {
        fault = "its generator " + escaped(name) + " (" + escaped(cmd, 200) + ") " + why_failed(o);
        return std::nullopt;
      }
      if (time == 0) {
        first = o.out;
      } else if (o.out != first) {
        fault = "its generator " + escaped(name) + " is not deterministic: " + escaped(cmd, 200) +
                " printed other bytes on a second run";
        return std::nullopt;
      }
    }
    // Stored only after two equal runs, which is why a later hit can be returned without running
    // anything.
    folder::replace_file(cache_canonical_.string(), key, first);
    return first;
  }

  struct Generator {
    solutions::Solution program;
    std::string key;  // its source and the resources
  };

  // The generator `name` among files/executables, compiled once with the resources.
  const Generator* generator(const std::string& name, std::string& fault) {
    // Failures are remembered too: an entry without a value means the generator could not be made,
    // and each further test that uses it gets the same reason without another attempt.
    if (const auto known = generators_.find(name); known != generators_.end()) {
      if (!known->second) fault = faults_[name];
      return known->second ? &*known->second : nullptr;
    }
    std::optional<Generator>& g = generators_[name];
    std::string& why = faults_[name];
    std::string source;
    for (const std::string& path : folder_.generators) {
      // files/gen.cpp answers to "gen". The loop does not stop at a match, so of two sources with
      // the same stem the later one is taken.
      if (fs::path(path).stem().string() == name && !name.empty()) source = path;
    }
    if (source.empty()) {
      why = "its generator " + escaped(name) + " is not among the files/executables of problem.xml";
    } else if (const std::optional<std::string> bytes = package_file(folder_.path, canonical_, source); !bytes) {
      why = "its generator's source " + escaped(source) + " is not a file in the package";
    } else {
      std::vector<std::pair<std::string, std::string>> resources;
      std::string key = "generator " + folder::sha256_hex(*bytes);
      for (const std::string& r : folder_.resources) {
        const std::optional<std::string> content = package_file(folder_.path, canonical_, r);
        if (!content) continue;  // the compiler says what is missing
        resources.emplace_back(fs::path(r).filename().string(), *content);
        // Name and content both enter the key, in the order of the list, so an edited or renamed
        // resource makes outputs cached under the old key unreachable.
        key += "\n" + resources.back().first + " " + folder::sha256_hex(*content);
      }
      try {
        g = Generator{solutions::prepare_generator(join_path(folder_.path, source), resources, solutions_cache()),
                      key};
      } catch (const Trouble& t) {
        // Trouble is caught here so that it costs only the tests of this generator; the others can
        // still be made.
        why = "its generator " + escaped(name) + " cannot be made: " + t.what();
      }
    }
    fault = why;
    return g ? &*g : nullptr;
  }

  // The folder beside the cache: /c/generated gives /c/solutions.
  std::string solutions_cache() { return fs::path(cache_).parent_path().append("solutions").string(); }

  // The main solution's answer to `input`; false with the fault when there
  // is none, or when it differs from hopheap's (then `answer` is kept).
  bool answered(const std::string& input, std::string& answer, std::string& fault) {
    // Prepared by the first test that lacks an answer. A failure leaves main_ empty, so the next
    // such test tries again and reports the fault under its own name.
    if (!main_) {
      const std::string& path = folder_.main_solution;
      if (path.empty()) {
        fault = "its answer is not in the package and no solution is tagged main to make it";
        return false;
      }
      const std::optional<std::string> bytes = package_file(folder_.path, canonical_, path);
      if (!bytes) {
        fault = "its answer is not in the package and the main solution " + escaped(path) + " is not a file in it";
        return false;
      }
      try {
        main_ = solutions::prepare({join_path(folder_.path, path), *solutions::expectation_named("main")}, solutions_cache());
      } catch (const Trouble& t) {
        fault = "the main solution " + escaped(path) + " cannot be made: " + t.what();
        return false;
      }
      main_key_ = "main " + folder::sha256_hex(*bytes);
    }
    const Outcome o = solutions::run_solution(*main_, input, "", kMakeLimits);
    if (!o.ok()) {
      fault = "the main solution " + escaped(folder_.main_solution) + " " + why_failed(o) +
              ", so the test has no answer";
      return false;
    }
    // Set before the comparison, so that a disagreement below still hands the output to make().
    answer = o.out;
    // Only a valid input has an answer to hold it to.
    if (!input::check_input(input, input::Bounds{}, 1).valid()) return true;
    const Outcome reference = outcome_in_memory(reference_program(), input);
    // A reference run that does not end well settles nothing, and the main solution's answer then
    // stands.
    if (reference.ok() && !same(reference, o, Compare::tokens)) {
      fault = "the main solution " + escaped(folder_.main_solution) + " answers " + escaped(o.out) +
              ", " + std::string(kReference) + " " + escaped(reference.out);
      return false;
    }
    return true;
  }

  Package& folder_;
  std::string cache_;
  fs::path canonical_, cache_canonical_;
  std::map<std::string, std::optional<Generator>> generators_;
  std::map<std::string, std::string> faults_;
  std::optional<solutions::Solution> main_;
  std::string main_key_;
};

}  // namespace

std::string default_generated_dir() {
  return fs::path(solutions::default_cache_dir()).parent_path().append("generated").string();
}

// With nothing to make it returns before Maker is built, so no cache folder is created.
void make_tests(Package& folder, const std::string& cache_dir) {
  if (folder.to_make.empty()) return;
  Maker maker(folder, cache_dir);
  std::size_t inserted = 0;
  for (const TestToMake& m : folder.to_make) {
    std::string fault;
    const std::optional<TestFiles> t = maker.make(m, fault);
    // Recorded before `t` is looked at: a test whose answer is disputed has both a fault and a
    // place among the tests.
    if (!fault.empty()) folder.errors.push_back(fault);
    if (!t) continue;
    // `position` is an index into the tests as they were before the loop, so earlier insertions
    // shift it. With tests 1 and 4 present, and 2 and 3 both at position 1, they land at 1 and 1 +
    // 1 = 2. A test left out shifts nothing. This needs to_make in testset order.
    folder.tests.insert(folder.tests.begin() + static_cast<std::ptrdiff_t>(m.position + inserted), *t);
    ++inserted;
  }
  folder.to_make.clear();
  // A group none of whose tests could be made has none to show.
  std::erase_if(folder.groups, [&](const Group& g) {
    return std::none_of(folder.tests.begin(), folder.tests.end(),
                        [&](const TestFiles& t) { return t.group == g.name; });
  });
}

}  // namespace hopsuite::package
