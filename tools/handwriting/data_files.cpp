// Writers and readers of the data files: sample files, image streams and labels files.
#include "tools/handwriting/data_files.h"

#include <cstdio>

#include "platform/files.h"
#include "recognition/image_stream.h"
#include "recognition/sample_file.h"
#include "recognition/state.h"

bool write_whole_file(const std::string& path, const std::string& bytes)
{
    FILE* out = fopen(path.c_str(), "wb");
    if (out == nullptr)
        return false;
    const bool written = fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    return fclose(out) == 0 && written;
}

// Through the one reader of sample files: the records end before the first one it refuses (more
// than MAX_POINT points, a point off the grid, cut short), which the warning names; a count of 0
// or below is a record without points.
bool read_sample_file(const std::string& path, std::vector<sample_record>& records, std::string& warning)
{
    sample_set set;
    std::string error;
    if (!read_sample_set(path.c_str(), set, error))
        return false;
    warning = sample_set_warning(set);
    records.clear();
    for (int32_t k = 0; k < set.records(); ++k) {
        sample_record record(static_cast<size_t>(set.count[k] > 0 ? set.count[k] : 0));
        const int32_t* point = set.points.data() + 2 * static_cast<size_t>(set.first[k]);
        for (size_t i = 0; i < record.size(); ++i)
            record[i] = {point[2 * i], point[2 * i + 1]};
        records.push_back(std::move(record));
    }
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
    std::string bytes, error;
    if (read_whole_file(path, bytes, error) != file_read::whole || bytes.size() % IMAGE_BYTES != 0)
        return false;
    images.clear();
    for (size_t at = 0; at < bytes.size(); at += IMAGE_BYTES)
        images.emplace_back(bytes.begin() + at, bytes.begin() + at + IMAGE_BYTES);
    return true;
}

bool write_labels(const std::string& path, const std::vector<char>& labels)
{
    return write_whole_file(path, labels_text(labels));
}
