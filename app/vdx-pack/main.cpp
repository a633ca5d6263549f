// vdx-pack: builds resource packages (bundles, asset tables, resources_config.json,
// project.manifest), verifies installed packages against their manifest, and
// puts single files into or out of the encrypted text envelope.
#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include <CLI/CLI.hpp>

#include "foundation/xxtea.h"
#include "hot_update_tools.h"
#ifdef VDX_PACK_WITH_SIGNING
#include "hotupdate/package_signature.h"
#endif
#include "package_builder.h"
#include "resources/project_manifest.h"
#include "pack_config.h"

namespace fs = std::filesystem;

// Declares the sub-commands, parses, then runs the branch of the one chosen. Options are bound to
// locals, which must therefore live until the branches read them. Exceptions from a branch end in
// the last handler as status 2, so helpers report errors by throwing; status 1 belongs to verify.
int main(int argc, char** argv) {
    CLI::App app{"vdx-pack: build, verify and encrypt resource packages"};
    app.footer("Exit status: 0 done, 1 verify found bad files, 2 an error (bad usage, config, input or a failed write).");
    app.require_subcommand(1);

    std::string config, source, out, layout = "candy";
    // One flag variable serves build and verify, as a run has exactly one sub-command; encrypt and
    // decrypt share `in` and `outFile` in the same way.
    bool quiet = false;
    auto* build = app.add_subcommand("build", "Build a package directory from a source tree and a config file");
    build->add_option("config", config, "Package config (JSON, see docs/vdx-pack.md)")->required()->check(CLI::ExistingFile);
    build->add_option("-s,--source", source, "Source root the asset paths are relative to (default: the config's folder)");
    build->add_option("-o,--out", out, "Output directory (the game directory for --layout builtin)")->required();
    build->add_option("--layout", layout, "candy: one package directory; builtin: StreamingAssets/ and Resources/ of a game directory")
        ->check(CLI::IsMember({"candy", "builtin"}));
    build->add_flag("-q,--quiet", quiet, "No progress output");

    std::string dir, manifest, verifyLayout = "candy";
    auto* verify = app.add_subcommand("verify", "Check every file of a package directory against its project.manifest");
    verify->add_option("dir", dir, "Package directory (the game directory for --layout builtin)")->required()->check(CLI::ExistingDirectory);
    verify->add_option("-m,--manifest", manifest, "Manifest file (default: <dir>/project.manifest, or <dir>/Resources/project.manifest)");
    verify->add_option("--layout", verifyLayout, "candy: one package directory; builtin: StreamingAssets/ and Resources/ of a game directory")
        ->check(CLI::IsMember({"candy", "builtin"}));
    verify->add_flag("-q,--quiet", quiet, "No progress output");

    std::string in, outFile;
    auto* enc = app.add_subcommand("encrypt", "Put a text file into the encrypted envelope (a no-op for one that already is)");
    enc->add_option("input", in, "Plain text file")->required()->check(CLI::ExistingFile);
    enc->add_option("output", outFile, "Output file")->required();
    auto* dec = app.add_subcommand("decrypt", "Take a text file out of the encrypted envelope (a plain file is copied)");
    dec->add_option("input", in, "Envelope file")->required()->check(CLI::ExistingFile);
    dec->add_option("output", outFile, "Output file")->required();

    std::string diffOld, diffNew;
    auto* diff = app.add_subcommand("diff", "List per group what a client holding OLD downloads to get NEW, and how many bytes");
    diff->add_option("old", diffOld, "Package directory or manifest the client holds")->required()->check(CLI::ExistingPath);
    diff->add_option("new", diffNew, "Package directory or manifest of the update")->required()->check(CLI::ExistingPath);
#ifdef VDX_PACK_WITH_SIGNING
    // This sub-command and its branch below are compiled under the same macro, so a build without
    // signing rejects `sign` as bad usage.
    std::string signDir, signKey;
    auto* sign = app.add_subcommand("sign", "Sign a hot-update package directory (writes project.manifest.sig beside its manifest)");
    sign->add_option("dir", signDir, "Package directory")->required()->check(CLI::ExistingDirectory);
    sign->add_option("-k,--key", signKey, "Ed25519 private key, PEM (the build's development key: <build>/package-signing/dev_private.pem)")
        ->required()->check(CLI::ExistingFile);
#endif

    try {
        // Help requests arrive as exceptions derived from ParseError, so their handlers must come
        // first; otherwise asking for help would return 2.
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        // The library's own status number is dropped, because the footer promises 2 for bad usage.
        app.exit(e);  // prints the reason
        return 2;
    }

    try {
        if (*build) {
            vdxpack::PackConfig cfg = vdxpack::LoadPackConfig(config);
            vdxpack::BuildOptions opt;
            // Without --source, conf/pack.json gives conf as the root, while a bare pack.json has
            // an empty parent path and becomes the current directory on the next line.
            opt.sourceRoot = source.empty() ? fs::path(config).parent_path() : fs::path(source);
            if (opt.sourceRoot.empty()) opt.sourceRoot = ".";
            opt.outDir = out;
            // The IsMember check leaves two spellings, so anything other than builtin is candy.
            opt.layout = layout == "builtin" ? vdxpack::Layout::Builtin : vdxpack::Layout::Candy;
            opt.quiet = quiet;
            auto r = vdxpack::BuildPackage(cfg, opt);
            std::printf("built %zu bundle(s) with %zu asset(s) into %s; manifest lists %zu file(s)\n", r.bundles,
                        r.assets, out.c_str(), r.files);
            // printf may just fill a buffer, so a full disk can first show at the flush; throwing
            // turns it into status 2 instead of a false success.
            if (std::fflush(stdout) != 0) throw std::runtime_error("cannot write the standard output");
            return 0;
        }
        if (*verify) {
            const auto lay = verifyLayout == "builtin" ? vdxpack::Layout::Builtin : vdxpack::Layout::Candy;
            // An explicit manifest wins over the default of the layout. With dir `game` and no -m,
            // builtin looks for game/Resources/project.manifest and candy for
            // game/project.manifest.
            fs::path m = !manifest.empty()                    ? fs::path(manifest)
                         : lay == vdxpack::Layout::Builtin ? fs::path(dir) / "Resources" / "project.manifest"
                                                            : fs::path(dir) / "project.manifest";
            std::size_t checked = 0;
            auto problems = vdxpack::VerifyPackage(dir, m, quiet, &checked, lay);
            for (const auto& p : problems) std::printf("BAD  %s: %s\n", p.name.c_str(), p.reason.c_str());
            std::printf("%zu file(s) checked, %zu bad\n", checked, problems.size());
            if (std::fflush(stdout) != 0) throw std::runtime_error("cannot write the standard output");
            // Bad files are a finding, not a failure: 1 tells a script that the check ran to its
            // end, whereas 2 means that it could not.
            return problems.empty() ? 0 : 1;
        }
        if (*diff) {
            // Sums are kept in double and narrowed to float just for printing, so rounding does
            // not build up from file to file. Groups without changes still print their line, with
            // 0 files.
            double total = 0;
            std::size_t count = 0;
            for (const auto& g : vdxpack::DiffPackages(diffOld, diffNew)) {
                std::printf("%s: %zu file(s), %s bytes\n", g.name.c_str(), g.files.size(),
                            VDX::FloatText(static_cast<float>(g.bytes)).c_str());
                for (const auto& [name, size] : g.files)
                    std::printf("  %s (%s)\n", name.c_str(), VDX::FloatText(static_cast<float>(size)).c_str());
                total += g.bytes;
                count += g.files.size();
            }
            std::printf("total: %zu file(s), %s bytes\n", count, VDX::FloatText(static_cast<float>(total)).c_str());
            if (std::fflush(stdout) != 0) throw std::runtime_error("cannot write the standard output");
            return 0;
        }
#ifdef VDX_PACK_WITH_SIGNING
        if (*sign) {
            std::string error;
            // Sign reports failure by its return value and a text; the throw brings both to the
            // shared handler and its status 2.
            if (!VDX::PackageSignature::Sign(signDir, signKey, &error)) throw std::runtime_error(error);
            std::printf("signed %s\n", signDir.c_str());
            return 0;
        }
#endif
        if (*enc) {
            // The input is read and encrypted before WriteFile is called, so an input that cannot
            // be read fails before the output is touched.
            vdxpack::WriteFile(outFile, VDX::XXTEA::VDXResEncrypt(vdxpack::ReadFile(in)));
            return 0;
        }
        if (*dec) {
            // Same order as for encrypt: an exception from decoding leaves the output file as it
            // was.
            vdxpack::WriteFile(outFile, VDX::XXTEA::VDXResDecrypt(vdxpack::ReadFile(in)));
            return 0;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vdx-pack: %s\n", e.what());
        return 2;
    }
    return 0;
}
