// The main of a fuzz target in the sanitized test build: replays the target's
// entry over its seed corpus once, without mutation, as libFuzzer does with
// -runs=0 (the empty input first, then every file of the folder whole; the
// folder's .options shape only a campaign's mutations). A broken property
// aborts (fuzz_support.h) and the sanitizers stop at their first report, so
// an input that crashes fails the run; each input's name is printed before
// it runs, so that the log names the one that crashed.
//
//   <target> CORPUS_FOLDER

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

std::vector<std::filesystem::path> corpusFiles(const std::filesystem::path& folder, std::error_code& error) {
    std::vector<std::filesystem::path> files;
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        if (entry->is_regular_file()) files.push_back(entry->path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

bool readWhole(const std::filesystem::path& path, std::vector<std::uint8_t>& bytes) {
    std::ifstream file(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return !file.bad();
}

void replay(const std::vector<std::uint8_t>& bytes) {
    // A copy of exactly the input's size, so that a read past its end is an
    // overflow the address checks report; the empty input points at a byte,
    // as libFuzzer's does.
    std::uint8_t none = 0;
    std::vector<std::uint8_t> input(bytes);
    LLVMFuzzerTestOneInput(input.empty() ? &none : input.data(), input.size());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CORPUS_FOLDER\n", argc > 0 ? argv[0] : "replay");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::error_code error;
    const std::vector<std::filesystem::path> files = corpusFiles(folder, error);
    if (error || files.empty()) {
        std::fprintf(stderr, "replay: no corpus in %s\n", folder.c_str());
        return 2;
    }
    LLVMFuzzerInitialize(&argc, &argv);
    std::printf("replay: the empty input\n");
    std::fflush(stdout);
    replay({});
    for (const std::filesystem::path& path : files) {
        std::vector<std::uint8_t> bytes;
        if (!readWhole(path, bytes)) {
            std::fprintf(stderr, "replay: cannot read %s\n", path.c_str());
            return 2;
        }
        std::printf("replay: %s (%zu bytes)\n", path.filename().c_str(), bytes.size());
        std::fflush(stdout);
        replay(bytes);
    }
    std::printf("replay: %zu inputs and the empty one, no finding\n", files.size());
    return 0;
}
