// hauler_fuzz: an in-process mutation fuzzer for the readers of outside data.
//
//   hauler_fuzz TARGET SECONDS SEED_DIR_OR_FILE...
//
// TARGET is scene, settings or input. Inputs are the seeds mutated the way
// such files go wrong: bytes flipped, cut, doubled, spliced with another
// seed, and tokens that break readers (huge numbers, deep nesting, wrong
// types, long names) put in. The random sequence is fixed (seed 1); only the
// time bounds how far it goes. Each input is written to
// TARGET.current before it runs, so an input that kills the process (a
// sanitizer report) is left behind for the caller to keep as a regression file.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "FuzzTargets.h"

namespace fs = std::filesystem;

namespace {

const char* const kTokens[] = {
    "1e999", "-1e999", "1e300", "-1", "0", "-0", "2147483648", "99999999999999999999", "1.5", "null", "true", "false",
    "\"\"", "[]", "{}", "[[[[[[[[", "]]]]", "{\"a\":", "\"\\u0000\"", "\"\\ud800\"", "\"\xff\xfe\"", "\"template\"",
    "\"children\"", "\"components\"", "\"type\"", "\"objects\"", "\"object\"", "\"phase\"", "\"frame\"", "\"touch\"",
    "\"host\"", "\"mass\"", "\"size\"", "\"radius\"", "\"position\"", "\"overrides\"", "\"Rigidbody\"", "\"BoxCollider\"",
};

std::string readFile(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

class Mutator {
public:
    explicit Mutator(const std::vector<std::string>& seeds) : seeds_(seeds), rng_(1) {}

    std::string next() {
        std::string s = pick();
        int n = 1 + (int)(rng_() % 6);
        for (int i = 0; i < n; ++i) mutate(s);
        if (s.size() > kMaxLen) s.resize(kMaxLen);
        return s;
    }

private:
    static constexpr size_t kMaxLen = 1 << 18;
    const std::string& pick() { return seeds_[rng_() % seeds_.size()]; }
    size_t pos(const std::string& s) { return s.empty() ? 0 : rng_() % (s.size() + 1); }

    void mutate(std::string& s) {
        switch (rng_() % 9) {
            case 0:  // flip a byte
                if (!s.empty()) s[rng_() % s.size()] ^= (char)(1u << (rng_() % 8));
                break;
            case 1:  // a random byte
                s.insert(pos(s), 1, (char)(rng_() % 256));
                break;
            case 2: {  // cut a range
                if (s.empty()) break;
                size_t a = rng_() % s.size(), len = 1 + rng_() % std::min<size_t>(64, s.size() - a);
                s.erase(a, len);
                break;
            }
            case 3: {  // double a range
                if (s.empty()) break;
                size_t a = rng_() % s.size(), len = 1 + rng_() % std::min<size_t>(256, s.size() - a);
                s.insert(pos(s), s.substr(a, len));
                break;
            }
            case 4:
            case 5: {  // a token in place of a value
                const char* t = kTokens[rng_() % (sizeof kTokens / sizeof *kTokens)];
                size_t at = pos(s);
                size_t end = s.find_first_of(",}]", at);
                if (rng_() % 2 && end != std::string::npos) s.replace(at, end - at, t);
                else s.insert(at, t);
                break;
            }
            case 6: {  // deep nesting
                size_t at = pos(s);
                int depth = (int)(rng_() % 2 ? 300 : 70);
                bool obj = rng_() % 2;
                std::string open, close;
                for (int i = 0; i < depth; ++i) {
                    open += obj ? "{\"children\": [" : "[";
                    close += obj ? "]}" : "]";
                }
                s.insert(at, open + close);
                break;
            }
            case 7:  // a long name
                s.insert(pos(s), std::string(rng_() % 2 ? 300 : 5000, 'n'));
                break;
            case 8: {  // splice with another seed
                const std::string& o = pick();
                if (o.empty() || s.empty()) break;
                size_t a = rng_() % s.size(), b = rng_() % o.size();
                s = s.substr(0, a) + o.substr(b);
                break;
            }
        }
    }

    const std::vector<std::string>& seeds_;
    std::mt19937_64 rng_;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: hauler_fuzz scene|settings|input SECONDS SEEDS...\n");
        return 2;
    }
    std::string target = argv[1];
    std::function<void(const std::string&)> run;
    if (target == "scene") run = fuzz::scene;
    else if (target == "settings") run = fuzz::settings;
    else if (target == "input") run = fuzz::inputScript;
    else {
        std::fprintf(stderr, "hauler_fuzz: unknown target %s\n", target.c_str());
        return 2;
    }
    double seconds = std::atof(argv[2]);
    std::vector<std::string> seeds;
    for (int i = 3; i < argc; ++i) {
        std::error_code ec;
        if (fs::is_directory(argv[i], ec)) {
            std::vector<fs::path> files;
            for (auto& f : fs::recursive_directory_iterator(argv[i], ec))
                if (f.is_regular_file()) files.push_back(f.path());
            std::sort(files.begin(), files.end());
            for (auto& f : files) seeds.push_back(readFile(f));
        } else if (fs::is_regular_file(argv[i], ec)) {
            seeds.push_back(readFile(argv[i]));
        }
    }
    if (seeds.empty()) {
        std::fprintf(stderr, "hauler_fuzz: no seeds\n");
        return 2;
    }
    std::string current = target + ".current";
    auto write = [&](const std::string& s) {
        std::ofstream f(current, std::ios::binary | std::ios::trunc);
        f << s;
    };
    // The seeds themselves first, then mutants until the time is up.
    long long runs = 0;
    for (auto& s : seeds) {
        write(s);
        run(s);
        ++runs;
    }
    Mutator m(seeds);
    auto start = std::chrono::steady_clock::now();
    while (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() < seconds) {
        std::string s = m.next();
        write(s);
        run(s);
        ++runs;
    }
    fs::remove(current);
    std::printf("hauler_fuzz %s: %lld inputs, no crash\n", target.c_str(), runs);
    return 0;
}
