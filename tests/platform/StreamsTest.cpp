#include <gtest/gtest.h>

#include <fstream>

#include "PdfFixture.h"
#include "platform/Errors.h"
#include "platform/Streams.h"

namespace {

std::string WriteFile(const std::string& name, const std::string& bytes) {
    const std::string path = TempPath(name);
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

std::string Pattern(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return bytes;
}

TEST(FileStream, ReadsBytesForwardAndBackwardAcrossBufferBoundaries) {
    const std::string bytes = Pattern(700000);
    TFileStream stream(WriteFile("pattern.bin", bytes), TFileStream::Mode::OpenRead);
    EXPECT_EQ(stream.Size(), 700000);
    for (std::size_t i = 0; i < bytes.size(); i += 997) {
        stream.SetPosition(static_cast<std::int64_t>(i));
        EXPECT_EQ(stream.ReadByte(), static_cast<unsigned char>(bytes[i]));
    }
    // A backward walk from the end, one step at a time.
    stream.SetPosition(stream.Size());
    std::int64_t mismatches = 0;
    for (std::int64_t p = stream.Size() - 1; p >= 0; p -= 1) {
        stream.StepBack();
        mismatches += stream.Position() != p;
        mismatches +=
            stream.ReadByte() != static_cast<unsigned char>(bytes[static_cast<std::size_t>(p)]);
        stream.StepBack();
    }
    EXPECT_EQ(mismatches, 0);
    stream.StepBack();
    EXPECT_EQ(stream.Position(), 0);
    stream.SetPosition(stream.Size());
    EXPECT_EQ(stream.ReadByte(), -1);
    EXPECT_THROW(stream.ReadByteExact(), EReadError);
}

TEST(FileStream, ReadsExactlyOrRaises) {
    const std::string bytes = Pattern(600000);
    TFileStream stream(WriteFile("exact.bin", bytes), TFileStream::Mode::OpenRead);
    std::string chunk(300000, '\0');
    stream.SetPosition(1);
    stream.ReadBuffer(chunk.data(), chunk.size());
    EXPECT_EQ(chunk, bytes.substr(1, chunk.size()));
    EXPECT_EQ(stream.Position(), 300001);
    stream.SetPosition(599990);
    char tail[20];
    EXPECT_EQ(stream.Read(tail, sizeof tail), 10u);
    stream.SetPosition(599990);
    EXPECT_THROW(stream.ReadBuffer(tail, sizeof tail), EReadError);
}

TEST(FileStream, CopiesFromFileToFileAndWritesThroughItsBuffer) {
    const std::string bytes = Pattern(3000000);
    const std::string source = WriteFile("copy-src.bin", bytes);
    const std::string target = TempPath("copy-dst.bin");
    {
        TFileStream in(source, TFileStream::Mode::OpenRead);
        TFileStream out(target, TFileStream::Mode::Create);
        out.WriteText("head");
        in.SetPosition(5);
        EXPECT_EQ(in.ReadByte(), static_cast<unsigned char>(bytes[5]));
        out.CopyFrom(in, 2000000);
        EXPECT_EQ(in.Position(), 2000006);
        EXPECT_EQ(out.Position(), 2000004);
        out.CopyFrom(in, 100);  // a short stretch through the buffer
        EXPECT_THROW(out.CopyFrom(in, 5000000), EReadError);
        out.Close();
    }
    EXPECT_EQ(ReadFileBytes(target), "head" + bytes.substr(6, 2000100));
}

TEST(FileStream, LocksAgainstWritersWhileOpen) {
    const std::string path = WriteFile("lock.bin", "data");
    {
        TFileStream reader(path, TFileStream::Mode::OpenRead);
        EXPECT_THROW(TFileStream(path, TFileStream::Mode::Create), EFCreateError);
        TFileStream second(path, TFileStream::Mode::OpenRead);
    }
    {
        TFileStream writer(path, TFileStream::Mode::Create);
        EXPECT_THROW(TFileStream(path, TFileStream::Mode::OpenRead), EFOpenError);
    }
    EXPECT_THROW(TFileStream(TempPath("missing.bin"), TFileStream::Mode::OpenRead), EFOpenError);
    EXPECT_THROW(TFileStream(TempPath(""), TFileStream::Mode::OpenRead), EFOpenError);  // a folder
}

TEST(MemoryStream, GrowsOnWriteAndReadsBack) {
    TMemoryStream stream;
    stream.WriteText("hello");
    stream.SetPosition(1);
    stream.WriteText("ELLO world");
    EXPECT_EQ(stream.Text(), "hELLO world");
    stream.SetPosition(0);
    EXPECT_EQ(stream.ReadByte(), 'h');
    stream.StepBack();
    stream.StepBack();
    EXPECT_EQ(stream.Position(), 0);
    char buffer[32];
    EXPECT_EQ(stream.Read(buffer, sizeof buffer), 11u);
    stream.SetPosition(8);
    EXPECT_THROW(stream.ReadBuffer(buffer, 4), EReadError);
}

}  // namespace
