included(text)
{
    println("included " + text);
}
