// Writing sample records as a sample file.
#include "pen/sample_writer.h"

#include <cstdint>
#include <cstdio>

namespace {

// One 32-bit word, least significant byte first, as the sample file holds it.
void put_word(std::string& out, int32_t value)
{
    const uint32_t u = static_cast<uint32_t>(value);
    for (int b = 0; b < 4; ++b)
        out.push_back(static_cast<char>((u >> (8 * b)) & 0xFF));
}

}  // namespace

std::string sample_file_bytes(const std::vector<sample_record>& records)
{
    std::string bytes;
    for (const sample_record& r : records) {
        put_word(bytes, static_cast<int32_t>(r.size()));
        for (const grid_point& p : r) {
            put_word(bytes, p.x);
            put_word(bytes, p.y);
        }
    }
    return bytes;
}

bool write_sample_file(const std::string& path, const std::vector<sample_record>& records)
{
    const std::string bytes = sample_file_bytes(records);
    FILE* out = fopen(path.c_str(), "wb");
    if (out == nullptr)
        return false;
    const bool written = fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    return fclose(out) == 0 && written;
}
