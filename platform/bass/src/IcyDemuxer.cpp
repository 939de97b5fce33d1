/*
 * Splits incoming bytes into audio runs and metadata texts with a three-state machine whose place
 * is kept between calls, so a piece may end inside any part. Audio is passed on straight from the
 * caller's buffer, while text is gathered in mText until its block is whole.
 */
#include "IcyDemuxer.h"

#include <algorithm>

namespace sonvia::bass {

void IcyDemuxer::push(const unsigned char* data, size_t size, const AudioSink& audio, const MetadataSink& metadata)
{
    if (mInterval == 0) {
        audio(data, size);
        return;
    }
    while (size > 0) {
        switch (mPart) {
        case Part::Audio: {
            const size_t run = std::min(size, mAudioLeft);
            audio(data, run);
            data += run;
            size -= run;
            mAudioLeft -= run;
            if (mAudioLeft == 0)
                mPart = Part::Length;
            break;
        }
        case Part::Length:
            // A length byte of 3 announces 48 bytes of text; 0 means no block, and audio resumes
            // at once.
            mTextLeft = static_cast<size_t>(*data) * 16;
            ++data;
            --size;
            mText.clear();
            mAudioLeft = mInterval;
            mPart = mTextLeft > 0 ? Part::Text : Part::Audio;
            break;
        case Part::Text: {
            const size_t run = std::min(size, mTextLeft);
            mText.append(reinterpret_cast<const char*>(data), run);
            data += run;
            size -= run;
            mTextLeft -= run;
            // Without a zero in the text, find gives npos and the min keeps the full length.
            if (mTextLeft == 0) {
                // The padding, and anything after a zero, is not text.
                mText.resize(std::min(mText.find('\0'), mText.size()));
                if (!mText.empty())
                    metadata(mText);
                mPart = Part::Audio;
            }
            break;
        }
        }
    }
}

} // namespace sonvia::bass
