int alpha(int x)
{
    return x;
}

void beta(void)
{
}
