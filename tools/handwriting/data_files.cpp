// Writers and readers of the data files: sample files, image streams and labels files.
#include "tools/handwriting/data_files.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "recognition/fatal.h"
#include "recognition/image_stream.h"
#include "recognition/sample_file.h"
#include "recognition/state.h"

bool read_whole_file(const std::string& path, std::string& text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    text = buffer.str();
    return true;
}

bool write_whole_file(const std::string& path, const std::string& bytes)
{
    FILE* out = fopen(path.c_str(), "wb");
    if (out == nullptr)
        return false;
    const bool written = fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    return fclose(out) == 0 && written;
}

// Record by record through read_sample, which refuses a count above MAX_POINT, a point off the
// grid and a record cut short; a negative count, which it reads as no points, is refused here.
// Leaves the recognition state's current sample holding the last record.
bool read_sample_file(const std::string& path, std::vector<sample_record>& records)
{
    FILE* stream = fopen(path.c_str(), "rb");
    if (stream == nullptr)
        return false;
    records.clear();
    const char* const run_sample_path = sample_path;   // what read_sample names in its messages
    sample_path = path.c_str();
    for (int32_t k = 0;; ++k) {
        const int next = getc(stream);
        if (next == EOF)
            break;
        ungetc(next, stream);
        sample_char = k;
        read_sample(stream);
        if (sample_count < 0) {
            if (feof(stream))
                fatalf("bad sample file %s: record %d ends inside its point count\n",
                       path.c_str(), k);
            fatalf("bad sample file %s: record %d has a negative point count (%d)\n",
                   path.c_str(), k, sample_count);
        }
        sample_record record(static_cast<size_t>(sample_count));
        for (int32_t i = 0; i < sample_count; ++i)
            record[i] = {sample_point[i].x, sample_point[i].y};
        records.push_back(std::move(record));
    }
    fclose(stream);
    sample_path = run_sample_path;
    return true;
}

bool write_stream(const std::string& path, const std::vector<std::vector<uint8_t>>& images)
{
    std::string bytes;
    for (const auto& image : images)
        bytes.append(image.begin(), image.end());
    return write_whole_file(path, bytes);
}

bool read_stream(const std::string& path, std::vector<std::vector<uint8_t>>& images)
{
    std::string bytes;
    if (!read_whole_file(path, bytes) || bytes.size() % IMAGE_BYTES != 0)
        return false;
    images.clear();
    for (size_t at = 0; at < bytes.size(); at += IMAGE_BYTES)
        images.emplace_back(bytes.begin() + at, bytes.begin() + at + IMAGE_BYTES);
    return true;
}

bool write_labels(const std::string& path, const std::vector<char>& labels)
{
    std::string text;
    for (char c : labels) {
        if (c != '\0')
            text.push_back(c);
        text.push_back('\n');
    }
    return write_whole_file(path, text);
}
