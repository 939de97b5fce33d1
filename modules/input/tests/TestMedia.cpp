#include "TestMedia.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}
#include <id3/field.h>
#include <id3/tag.h>
#include <sndfile.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace sonvia::input::test {

std::vector<float> MakeSignal(int64_t frames, int channels, uint32_t seed)
{
    std::vector<float> samples(static_cast<size_t>(frames * channels));
    uint32_t state = seed * 2654435761u + 1;
    for (float& s : samples) {
        state = state * 1664525u + 1013904223u;
        // 16-bit steps, so PCM fixtures hold exactly these values.
        s = static_cast<float>(static_cast<int>(state >> 16) - 32768) / 65536.0f;
    }
    return samples;
}

namespace {

std::string WriteSndfile(const std::string& path, const std::vector<float>& interleaved, int channels,
                         int sampleRate, int format)
{
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = channels;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr)
        return sf_strerror(nullptr);
    sf_command(file, SFC_SET_NORM_FLOAT, nullptr, SF_TRUE);
    const sf_count_t frames = static_cast<sf_count_t>(interleaved.size()) / channels;
    const sf_count_t written = sf_writef_float(file, interleaved.data(), frames);
    sf_close(file);
    return written == frames ? std::string() : "short write";
}

struct Encoder {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    ~Encoder()
    {
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&codec);
        if (format != nullptr) {
            if (format->pb != nullptr)
                avio_closep(&format->pb);
            avformat_free_context(format);
        }
    }
    bool Drain(AVStream* stream)
    {
        while (true) {
            const int status = avcodec_receive_packet(codec, packet);
            if (status == AVERROR(EAGAIN) || status == AVERROR_EOF)
                return true;
            if (status < 0)
                return false;
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            if (av_interleaved_write_frame(format, packet) < 0)
                return false;
        }
    }
};

}  // namespace

std::string WriteWav(const std::string& path, const std::vector<float>& interleaved, int channels, int sampleRate,
                     SampleFormat format)
{
    return WriteSndfile(path, interleaved, channels, sampleRate,
                        SF_FORMAT_WAV | (format == SampleFormat::kFloat ? SF_FORMAT_FLOAT : SF_FORMAT_PCM_16));
}

std::string WriteFlac(const std::string& path, const std::vector<float>& interleaved, int channels, int sampleRate,
                      bool lengthInHeader)
{
    const std::string error = WriteSndfile(path, interleaved, channels, sampleRate, SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
    if (!error.empty() || lengthInHeader)
        return error;
    // "fLaC", the block header, then STREAMINFO: the count is the low 36 bits of bytes 13 to 17.
    std::vector<unsigned char> bytes = ReadBytes(path);
    if (bytes.size() < 8 + 18)
        return "FLAC file too short";
    bytes[8 + 13] &= 0xf0;
    std::fill(bytes.begin() + 8 + 14, bytes.begin() + 8 + 18, 0);
    WriteBytes(path, bytes);
    return {};
}

std::string WriteMp3(const std::string& path, const std::vector<float>& interleaved, int channels, int sampleRate,
                     const std::map<std::string, std::string>& metadata, int id3v2Version)
{
    Encoder e;
    if (avformat_alloc_output_context2(&e.format, nullptr, "mp3", path.c_str()) < 0)
        return "no mp3 muxer";
    const AVCodec* codec = avcodec_find_encoder_by_name("libmp3lame");
    if (codec == nullptr)
        return "no libmp3lame encoder";
    AVStream* stream = avformat_new_stream(e.format, nullptr);
    e.codec = avcodec_alloc_context3(codec);
    e.frame = av_frame_alloc();
    e.packet = av_packet_alloc();
    if (stream == nullptr || e.codec == nullptr || e.frame == nullptr || e.packet == nullptr)
        return "out of memory";
    e.codec->sample_rate = sampleRate;
    av_channel_layout_default(&e.codec->ch_layout, channels);
    e.codec->sample_fmt = AV_SAMPLE_FMT_FLTP;
    e.codec->bit_rate = 128000;
    e.codec->time_base = AVRational{1, sampleRate};
    if (avcodec_open2(e.codec, codec, nullptr) < 0)
        return "cannot open encoder";
    avcodec_parameters_from_context(stream->codecpar, e.codec);
    stream->time_base = e.codec->time_base;
    if (avio_open(&e.format->pb, path.c_str(), AVIO_FLAG_WRITE) < 0)
        return "cannot open " + path;
    for (const auto& [key, value] : metadata)
        av_dict_set(&e.format->metadata, key.c_str(), value.c_str(), 0);
    AVDictionary* options = nullptr;
    av_dict_set(&options, "id3v2_version", std::to_string(id3v2Version).c_str(), 0);
    const int header = avformat_write_header(e.format, &options);
    av_dict_free(&options);
    if (header < 0)
        return "cannot write header";
    const int total = static_cast<int>(interleaved.size()) / channels;
    const int frameSize = e.codec->frame_size;
    for (int start = 0; start < total; start += frameSize) {
        av_frame_unref(e.frame);
        e.frame->format = AV_SAMPLE_FMT_FLTP;
        e.frame->nb_samples = frameSize;
        e.frame->sample_rate = sampleRate;
        av_channel_layout_copy(&e.frame->ch_layout, &e.codec->ch_layout);
        if (av_frame_get_buffer(e.frame, 0) < 0)
            return "no frame buffer";
        for (int c = 0; c < channels; ++c) {
            float* out = reinterpret_cast<float*>(e.frame->data[c]);
            for (int i = 0; i < frameSize; ++i)
                out[i] = start + i < total ? interleaved[static_cast<size_t>((start + i) * channels + c)] : 0.0f;
        }
        e.frame->pts = start;
        if (avcodec_send_frame(e.codec, e.frame) < 0 || !e.Drain(stream))
            return "encoding failed";
    }
    avcodec_send_frame(e.codec, nullptr);
    if (!e.Drain(stream) || av_write_trailer(e.format) < 0)
        return "finishing failed";
    return {};
}

std::string WriteId3WithId3lib(const std::string& path, const Id3Frames& frames, Id3Kind kind)
{
    ID3_Tag tag;
    tag.Link(path.c_str(), static_cast<flags_t>(ID3TT_NONE));
    for (const auto& [id, text] : frames) {
        ID3_Frame* frame = new ID3_Frame(static_cast<ID3_FrameID>(id));
        frame->Field(ID3FN_TEXT) = text.c_str();
        if (frame->Contains(ID3FN_LANGUAGE))
            frame->Field(ID3FN_LANGUAGE) = "eng";
        tag.AttachFrame(frame);
    }
    const flags_t types = kind == Id3Kind::kV2   ? static_cast<flags_t>(ID3TT_ID3V2)
                          : kind == Id3Kind::kV1 ? static_cast<flags_t>(ID3TT_ID3V1)
                                                 : static_cast<flags_t>(ID3TT_ID3V1 | ID3TT_ID3V2);
    return tag.Update(types) != 0 ? std::string() : "id3lib wrote no tag";
}

std::string WriteUnicodeTitleWithId3lib(const std::string& path, const std::u16string& title)
{
    ID3_Tag tag;
    tag.Link(path.c_str(), static_cast<flags_t>(ID3TT_NONE));
    ID3_Frame* frame = new ID3_Frame(ID3FID_TITLE);
    frame->Field(ID3FN_TEXTENC) = static_cast<uint32>(ID3TE_UTF16);
    frame->Field(ID3FN_TEXT).SetEncoding(ID3TE_UTF16);
    std::vector<unicode_t> text(title.begin(), title.end());
    text.push_back(0);
    frame->Field(ID3FN_TEXT) = text.data();
    tag.AttachFrame(frame);
    return tag.Update(static_cast<flags_t>(ID3TT_ID3V2)) != 0 ? std::string() : "id3lib wrote no tag";
}

namespace {

std::string BigEndianBytes(size_t value, int count)
{
    std::string bytes;
    for (int i = count - 1; i >= 0; --i)
        bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
    return bytes;
}

std::string SynchsafeBytes(size_t value)
{
    return {static_cast<char>((value >> 21) & 0x7f), static_cast<char>((value >> 14) & 0x7f),
            static_cast<char>((value >> 7) & 0x7f), static_cast<char>(value & 0x7f)};
}

// A zero after every 0xFF that a zero or a byte of 0xE0 or more follows, or
// that ends the data.
std::string Unsynchronised(const std::string& data)
{
    std::string out;
    for (size_t i = 0; i < data.size(); ++i) {
        out.push_back(data[i]);
        const bool last = i + 1 == data.size();
        if (static_cast<unsigned char>(data[i]) == 0xff &&
            (last || data[i + 1] == 0 || static_cast<unsigned char>(data[i + 1]) >= 0xe0))
            out.push_back('\0');
    }
    return out;
}

}  // namespace

std::string RawId3Tag(const std::vector<RawFrame>& frames, int major, int tagFlags, bool plainSizes)
{
    std::string body;
    if (tagFlags & 0x40)
        body += major == 4 ? SynchsafeBytes(6) + std::string("\x01\x00", 2) : BigEndianBytes(6, 4) + std::string(6, '\0');
    for (const RawFrame& f : frames) {
        std::string data(1, static_cast<char>(f.encoding));
        if (f.id == "COMM" || f.id == "COM")
            data += std::string("eng") + (f.encoding == 1 || f.encoding == 2 ? std::string("\xff\xfe\0\0", 4)
                                                                             : std::string(1, '\0'));
        data += f.text;
        std::string stored = data;
        if (major == 4) {
            if ((f.formatFlags & 0x02) || (tagFlags & 0x80))
                stored = Unsynchronised(stored);
            if (f.formatFlags & 0x01)
                stored = SynchsafeBytes(data.size()) + stored;
            if (f.formatFlags & 0x40)
                stored = "\x07" + stored;
        }
        body += f.id;
        if (major == 2)
            body += BigEndianBytes(stored.size(), 3);
        else if (major == 4 && !plainSizes)
            body += SynchsafeBytes(stored.size()) + std::string(1, '\0') + static_cast<char>(f.formatFlags);
        else
            body += BigEndianBytes(stored.size(), 4) + std::string(1, '\0') + static_cast<char>(f.formatFlags);
        body += stored;
    }
    body += std::string(16, '\0');
    if ((tagFlags & 0x80) && major < 4)
        body = Unsynchronised(body);
    return std::string("ID3") + static_cast<char>(major) + '\0' + static_cast<char>(tagFlags) + SynchsafeBytes(body.size()) +
           body;
}

ScratchFolder::ScratchFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "sonvia-input-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    mRoot = pattern;
}

ScratchFolder::~ScratchFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(mRoot, ignored);
}

std::vector<unsigned char> ReadBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

void Prepend(const std::string& path, const std::string& bytes)
{
    std::vector<unsigned char> content(bytes.begin(), bytes.end());
    const std::vector<unsigned char> old = ReadBytes(path);
    content.insert(content.end(), old.begin(), old.end());
    WriteBytes(path, content);
}

}  // namespace sonvia::input::test
