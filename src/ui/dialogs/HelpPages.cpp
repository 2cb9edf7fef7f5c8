#include "HelpPages.h"

namespace sortiva {

// Leading spaces are part of the text; a line "B\u00a4..." is a bold heading.
namespace HelpPages {

QStringList Sortiva()
{
    return {
        QStringLiteral(u""),
        QStringLiteral(u""),
        QStringLiteral(u""),
        QStringLiteral(u"        Sortiva is a program that allows to create groups of items"),
        QStringLiteral(u"(files or directories) to reach a precise size."),
        QStringLiteral(u""),
        QStringLiteral(u"        This allows to fill any storage unit in the best way, like"),
        QStringLiteral(u"diskettes, CDs, etc."),
        QStringLiteral(u"_______________________________________________________"),
        QStringLiteral(u""),
        QStringLiteral(u"BU\u00a4Working mode"),
        QStringLiteral(u""),
        QStringLiteral(u"        The items are dragged into the list from the explorer."),
        QStringLiteral(u""),
        QStringLiteral(u"        When an item is a directory, its size is calculated from"),
        QStringLiteral(u"its files and sub-directories."),
        QStringLiteral(u""),
        QStringLiteral(u"        The group size depends of the type of storage"),
        QStringLiteral(u"(1.44 Mb for a diskette, 650 Mb for a CD, etc). It can also be any"),
        QStringLiteral(u"arbitrary size."),
        QStringLiteral(u""),
        QStringLiteral(u"        Once the groups processing has started, it can be stopped"),
        QStringLiteral(u"at any time."),
        QStringLiteral(u""),
        QStringLiteral(u"        The created groups can be built as folders on the hard drive"),
        QStringLiteral(u"by the program, by copying the files, or moving them."),
        QStringLiteral(u""),
        QStringLiteral(u""),
    };
}

QStringList Options()
{
    return {
        QStringLiteral(u""),
        QStringLiteral(u""),
        QStringLiteral(u""),
        QStringLiteral(u"B\u00a4Tolerance limit"),
        QStringLiteral(u"        Accepted gap between the size of a calculated group and"),
        QStringLiteral(u"        the expected size."),
        QStringLiteral(u"        In proportional mode, it equals (Group size) X (factor)."),
        QStringLiteral(u"_______________________________________________________"),
        QStringLiteral(u""),
        QStringLiteral(u"B\u00a4Merging limit"),
        QStringLiteral(u"        Minimum file size (files smaller than this will be merged"),
        QStringLiteral(u"        before the group processing)."),
        QStringLiteral(u"        In proportional mode, it equals (Group size) X (factor)."),
        QStringLiteral(u"_______________________________________________________"),
        QStringLiteral(u""),
        QStringLiteral(u"B\u00a4Groups building"),
        QStringLiteral(u"        Copy or Move defines how the groups will be built on the"),
        QStringLiteral(u"        hard drive."),
        QStringLiteral(u"        Path defines where the groups will be built. The groups"),
        QStringLiteral(u"        (directories) built have names like Sortiva.N."),
        QStringLiteral(u"_______________________________________________________"),
        QStringLiteral(u""),
        QStringLiteral(u"B\u00a4Thread priority"),
        QStringLiteral(u"        CPU ressources allocated to the group processing."),
        QStringLiteral(u"_______________________________________________________"),
        QStringLiteral(u""),
        QStringLiteral(u"B\u00a4Limited time"),
        QStringLiteral(u"        Time after what a group must be created, even if it's not"),
        QStringLiteral(u"        the best possible group."),
        QStringLiteral(u"_______________________________________________________"),
        QStringLiteral(u""),
        QStringLiteral(u" "),
    };
}

QStringList Principle()
{
    return {
        QStringLiteral(u""),
        QStringLiteral(u""),
        QStringLiteral(u""),
        QStringLiteral(u"        The groups are obtained by combining files"),
        QStringLiteral(u"(1 group = 1 combination)."),
        QStringLiteral(u""),
        QStringLiteral(u"        THE best group, among all possible groups, is the one"),
        QStringLiteral(u"that has the highest size, smaller than the expected size."),
        QStringLiteral(u""),
        QStringLiteral(u"____________________________________________________"),
        QStringLiteral(u""),
        QStringLiteral(u"      G    Group size"),
        QStringLiteral(u"      T    Tolerance limit"),
        QStringLiteral(u"      F    Merge limit"),
        QStringLiteral(u"      S    Sum of the file sizes of a combination"),
        QStringLiteral(u""),
        QStringLiteral(u"To fill a group from N files, we first use 1 file, then 2, then 3,"),
        QStringLiteral(u"up to N files."),
        QStringLiteral(u""),
        QStringLiteral(u"for a given combination, if S is between G and G - T then we"),
        QStringLiteral(u"compose a group with the files of this combination."),
        QStringLiteral(u""),
        QStringLiteral(u"The bigger is T, the more chances we have to find a satisfying"),
        QStringLiteral(u"combination to promote it as a group, and there is no need"),
        QStringLiteral(u"to check all of them."),
        QStringLiteral(u""),
        QStringLiteral(u"T = 0 (no tolerance) will expect to have S = G, this will happen"),
        QStringLiteral(u"very rarely, and to find the best combination (the one with a"),
        QStringLiteral(u"maximum S), all of them will have to be checked."),
        QStringLiteral(u""),
        QStringLiteral(u"The new other groups are created from the remaining files."),
        QStringLiteral(u""),
        QStringLiteral(u"Any small file will be merged in packages of maximum size F."),
        QStringLiteral(u"Those packages will be processed as (bigger) files. When the"),
        QStringLiteral(u"groups are created, the packages are splitted to restore"),
        QStringLiteral(u"every small files."),
        QStringLiteral(u""),
        QStringLiteral(u"The bigger is F, the more files will be merged, that means a"),
        QStringLiteral(u"smaller N when starting the process."),
        QStringLiteral(u""),
        QStringLiteral(u"The number of combinations of P files among N is"),
        QStringLiteral(u""),
        QStringLiteral(u"The total number of file combinations is"),
        QStringLiteral(u""),
        QStringLiteral(u""),
        QStringLiteral(u""),
        QStringLiteral(u""),
        QStringLiteral(u"Wrong settings for T and F can lead to an extremely long and"),
        QStringLiteral(u"useless process."),
        QStringLiteral(u""),
        QStringLiteral(u""),
    };
}

} // namespace HelpPages

} // namespace sortiva
