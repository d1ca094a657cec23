// Fuzz target: the preset reader (decompress_one_file) over arbitrary file bytes. The input is
// either the file itself, or content that this target wraps in gzip members of its own (any
// level and strategy, with or without name, comment, extra field and header check), optionally
// damaged by a cut or a changed byte. Checks: a refused file leaves the chunk exactly as it was;
// a file that is no gzip reads back unchanged; a whole gzip file reads back its content; a cut
// one is refused; a damaged one is refused or reads back its content.
#include "fuzz/FuzzInput.h"

#include "FileResource.h"
#include "IPlugStructs.h"

#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

const std::string& presetPath() {
    static const std::string path = [] {
        std::string pattern = (fs::temp_directory_path() / "quilo-fuzz-XXXXXX").string();
        if (!mkdtemp(&pattern[0])) std::abort();
        static std::string folder = pattern;
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(folder, ec);
        });
        return pattern + "/Arp.k2z";
    }();
    return path;
}

void writeFile(const std::string& bytes) {
    std::ofstream out(presetPath(), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    FUZZ_CHECK(out.good(), "cannot write %s", presetPath().c_str());
}

// One gzip member of content, its header and compression chosen by the input.
std::string gzipMember(const std::string& content, FuzzInput& in) {
    const uint8_t options = in.byte();
    const int level = static_cast<int>(options % 10);
    const int strategies[] = {Z_DEFAULT_STRATEGY, Z_FILTERED, Z_HUFFMAN_ONLY, Z_RLE, Z_FIXED};
    z_stream stream{};
    FUZZ_CHECK(deflateInit2(&stream, level, Z_DEFLATED, 15 + 16, 8, strategies[(options >> 4) % 5]) == Z_OK,
               "deflateInit2");
    gz_header header{};
    std::string name = "Arp", comment = "made by the fuzz target", extra = in.bytes(in.below(8));
    if (options & 0x80) {
        header.name = reinterpret_cast<Bytef*>(&name[0]);
        header.comment = reinterpret_cast<Bytef*>(&comment[0]);
        header.extra = reinterpret_cast<Bytef*>(&extra[0]);
        header.extra_len = static_cast<uInt>(extra.size());
        header.hcrc = 1;
        deflateSetHeader(&stream, &header);
    }
    std::string out(deflateBound(&stream, static_cast<uLong>(content.size())) + 64, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(content.data()));
    stream.avail_in = static_cast<uInt>(content.size());
    stream.next_out = reinterpret_cast<Bytef*>(&out[0]);
    stream.avail_out = static_cast<uInt>(out.size());
    FUZZ_CHECK(deflate(&stream, Z_FINISH) == Z_STREAM_END, "deflate");
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

std::string noiseBytes(size_t n, uint32_t seed) {
    std::string out(n, '\0');
    for (char& c : out) {
        seed = seed * 1664525u + 1013904223u; // a plain linear congruential generator
        c = static_cast<char>(seed >> 24);
    }
    return out;
}

bool isGzip(const std::string& bytes) {
    return bytes.size() >= 2 && static_cast<uint8_t>(bytes[0]) == 0x1f &&
           static_cast<uint8_t>(bytes[1]) == 0x8b;
}

// What a gzip file holds, decoded member by member with zlib's inflate: bytes after a member
// that start no further member are ignored. False for damaged or cut data.
bool gunzip(const std::string& file, std::string& out) {
    size_t pos = 0;
    while (pos < file.size()) {
        if (pos > 0 && !isGzip(file.substr(pos, 2))) break;
        z_stream stream{};
        if (inflateInit2(&stream, 15 + 16) != Z_OK) return false;
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(file.data() + pos));
        stream.avail_in = static_cast<uInt>(file.size() - pos);
        int ret = Z_OK;
        char buf[4096];
        while (ret == Z_OK) {
            stream.next_out = reinterpret_cast<Bytef*>(buf);
            stream.avail_out = sizeof buf;
            ret = inflate(&stream, Z_NO_FLUSH);
            out.append(buf, sizeof buf - stream.avail_out);
            if (ret == Z_BUF_ERROR && stream.avail_in == 0) break;
        }
        pos += stream.total_in;
        inflateEnd(&stream);
        if (ret != Z_STREAM_END) return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    const uint8_t mode = in.byte();

    std::string file, content;
    bool whole = true; // the file is complete, undamaged gzip, or no gzip at all
    bool cut = false;
    size_t damagedAt = 0, firstMemberSize = 0, firstContentSize = 0;
    if (mode % 3 == 0) {
        file = in.rest();
        content = file;
        whole = !isGzip(file);
    } else {
        // One or two members, each of the content read so far. With the mode's top bit the first
        // is instead that many bytes of noise, which do not compress: the file then spans several
        // of the reader's buffers.
        const bool noise = mode & 0x80;
        const bool twoMembers = in.flag();
        const size_t split = in.u32(2);
        std::string first = noise ? noiseBytes(split, in.u32()) : in.bytes(split % 4096);
        std::string second = twoMembers ? in.bytes(4096) : std::string();
        std::string firstMember = gzipMember(first, in);
        std::string secondMember = twoMembers ? gzipMember(second, in) : std::string();
        file = firstMember + secondMember;
        firstMemberSize = firstMember.size();
        firstContentSize = first.size();
        content = first + second;
        if (mode % 3 == 2) {
            whole = false;
            const size_t at = (in.u32(2) << (noise ? 1 : 0)) % file.size();
            damagedAt = at;
            if (in.flag()) {
                file.resize(at);
                cut = true;
            } else {
                file[at] = static_cast<char>(file[at] ^ (in.byte() | 1));
            }
        }
    }
    writeFile(file);

    // The chunk already holds data: a refused read must leave it as it was.
    ByteChunk chunk;
    const std::string kept = "kept";
    chunk.PutBytes(kept.data(), static_cast<int>(kept.size()));
    std::string path = presetPath();
    const bool ok = FileResource().decompress_one_file(&path, static_cast<int>(file.size()), &chunk);
    const std::string got(reinterpret_cast<const char*>(chunk.Data()), static_cast<size_t>(chunk.Size()));

    FUZZ_CHECK(got.compare(0, kept.size(), kept) == 0, "the chunk lost what it held");
    if (mode % 3 == 0 && isGzip(file)) {
        std::string expected;
        const bool valid = gunzip(file, expected);
        FUZZ_CHECK(ok == valid, "a gzip file that inflate %s was %s", valid ? "takes" : "refuses",
                   ok ? "taken" : "refused");
        if (ok) FUZZ_CHECK(got.substr(kept.size()) == expected, "a gzip file read other data than inflate");
    }
    if (!ok) {
        FUZZ_CHECK(got == kept, "a refused file left %zu bytes behind", got.size() - kept.size());
        FUZZ_CHECK(!whole, "a whole file of %zu bytes was refused", file.size());
        return 0;
    }
    const std::string read = got.substr(kept.size());
    FUZZ_CHECK(read.size() <= static_cast<size_t>(FileResource::kMaxDecompressedSize), "over the cap");
    if (whole) FUZZ_CHECK(read == content, "read %zu bytes, the file holds %zu", read.size(), content.size());
    if (mode % 3 != 2) return 0;
    // What is left of a damaged file, when it is taken. A file that no longer starts as gzip
    // reads as it is. A member cut short is never taken, so a taken cut file ends between the
    // members. A changed byte in the first member can only be one that does not matter (a header
    // field); in the second it may also turn the member into trailing bytes, which are ignored.
    const std::string firstContent = content.substr(0, firstContentSize);
    if (!isGzip(file))
        FUZZ_CHECK(read == file, "a damaged file that is no gzip read other data");
    else if (cut)
        FUZZ_CHECK(damagedAt >= firstMemberSize && read == firstContent, "a file cut at %zu of %zu was taken",
                   damagedAt, firstMemberSize);
    else if (damagedAt >= firstMemberSize)
        FUZZ_CHECK(read == content || read == firstContent, "a damaged second member read other data");
    else
        FUZZ_CHECK(read == content, "a damaged first member read other data");
    return 0;
}
